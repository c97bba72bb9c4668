#include "settings/stored_file_cipher.h"

#include "platform/errors.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <memory>

namespace {

struct ProviderUnload { void operator()(OSSL_PROVIDER *p) const { OSSL_PROVIDER_unload(p); } };
using ProviderPtr = std::unique_ptr<OSSL_PROVIDER, ProviderUnload>;

// Blowfish lives in OpenSSL's legacy provider; load it next to the default
// one once per process. Unloaded at exit, before OpenSSL's own clean-up, so
// that nothing of them is left behind.
void loadProviders()
{
    static const ProviderPtr defaults(OSSL_PROVIDER_load(nullptr, "default"));
    static const ProviderPtr legacy(OSSL_PROVIDER_load(nullptr, "legacy"));
}

struct CipherDeleter { void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); } };
struct CtxDeleter { void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); } };
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

[[noreturn]] void fail(const char *what)
{
    throw PelError(QStringLiteral("Stored-file cipher: %1 failed").arg(QLatin1StringView(what)));
}

CipherPtr fetch(const char *name)
{
    loadProviders();
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, "provider=legacy"));
    if (!cipher)
        fail("loading Blowfish (legacy provider)");
    return cipher;
}

// A context keyed with the full 20-byte key (OpenSSL's default is 16).
CtxPtr keyedContext(const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv, bool encrypt)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr))
        fail("cipher set-up");
    if (!EVP_CIPHER_CTX_set_key_length(ctx.get(), 20))
        fail("setting the key length");
    if (!EVP_CipherInit_ex2(ctx.get(), nullptr, key, iv, encrypt ? 1 : 0, nullptr))
        fail("setting the key");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

} // namespace

struct StoredFileCipher::Contexts
{
    CipherPtr ecb;
    CipherPtr cbc;
    CtxPtr block; // ECB encryption of single blocks

    void encryptBlock(const unsigned char *in, unsigned char *out) const
    {
        int n = 0;
        if (!EVP_CipherUpdate(block.get(), out, &n, in, 8) || n != 8)
            fail("block encryption");
    }
};

QByteArray StoredFileCipher::passphraseBytes(const QString &passphrase)
{
    return passphrase.toLatin1();
}

StoredFileCipher::StoredFileCipher(const QString &passphrase)
    : m_ctx(std::make_unique<Contexts>())
{
    const QByteArray bytes = passphraseBytes(passphrase);
    SHA1(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), m_key.data());
    m_ctx->ecb = fetch("BF-ECB");
    m_ctx->cbc = fetch("BF-CBC");
    m_ctx->block = keyedContext(m_ctx->ecb.get(), m_key.data(), nullptr, true);
    const unsigned char zero[8] = {};
    m_ctx->encryptBlock(zero, m_iv.data());
}

StoredFileCipher::~StoredFileCipher() = default;

QByteArray StoredFileCipher::encrypt(const QByteArray &plain) const
{
    return run(plain, true);
}

QByteArray StoredFileCipher::decrypt(const QByteArray &cipher) const
{
    return run(cipher, false);
}

QByteArray StoredFileCipher::run(const QByteArray &input, bool encrypting) const
{
    const qsizetype total = input.size();
    const qsizetype full = total - total % 8;
    QByteArray output(total, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    auto *out = reinterpret_cast<unsigned char *>(output.data());

    if (full > 0) {
        CtxPtr ctx = keyedContext(m_ctx->cbc.get(), m_key.data(), m_iv.data(), encrypting);
        // 8192-byte chunks keep each call's buffer small; the chain carries over.
        for (qsizetype done = 0; done < full;) {
            const int chunk = int(std::min<qsizetype>(8192, full - done));
            int n = 0;
            if (!EVP_CipherUpdate(ctx.get(), out + done, &n, in + done, chunk) || n != chunk)
                fail("CBC encryption");
            done += chunk;
        }
    }
    if (full < total) {
        // The last cipher block is the chaining value: in the output when
        // encrypting, in the input when decrypting.
        const unsigned char *chain = full == 0 ? m_iv.data() : (encrypting ? out : in) + full - 8;
        unsigned char pad[8];
        m_ctx->encryptBlock(chain, pad);
        for (qsizetype i = full; i < total; ++i)
            out[i] = in[i] ^ pad[i - full];
    }
    return output;
}
