#include "settings/stored_file_cipher.h"

#include "platform/errors.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <cstring>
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

// Fetched once per process; the object is shared read-only. Made after the
// providers, so it is freed before they are unloaded.
const EVP_CIPHER *blowfishCbc()
{
    static const CipherPtr cipher = [] {
        loadProviders();
        return CipherPtr(EVP_CIPHER_fetch(nullptr, "BF-CBC", "provider=legacy"));
    }();
    if (!cipher)
        fail("loading Blowfish (legacy provider)");
    return cipher.get();
}

} // namespace

// One context, keyed once (the Blowfish key schedule costs as much as
// encrypting 4 KiB); each use only sets the chaining value and direction.
struct StoredFileCipher::Contexts
{
    CtxPtr cbc;

    void start(const unsigned char *iv, bool encrypt) const
    {
        if (!EVP_CipherInit_ex2(cbc.get(), nullptr, nullptr, iv, encrypt ? 1 : 0, nullptr))
            fail("cipher set-up");
    }
    void update(const unsigned char *in, unsigned char *out, int length) const
    {
        int n = 0;
        if (!EVP_CipherUpdate(cbc.get(), out, &n, in, length) || n != length)
            fail("CBC encryption");
    }
    // The Blowfish encryption of one block: CBC from a zero chaining value.
    void encryptBlock(const unsigned char *in, unsigned char *out) const
    {
        static const unsigned char zero[8] = {};
        unsigned char block[8];
        std::memcpy(block, in, 8);
        start(zero, true);
        update(block, out, 8);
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
    // The full 20-byte key (OpenSSL's default length is 16).
    m_ctx->cbc.reset(EVP_CIPHER_CTX_new());
    EVP_CIPHER_CTX *ctx = m_ctx->cbc.get();
    if (!ctx || !EVP_CipherInit_ex2(ctx, blowfishCbc(), nullptr, nullptr, 1, nullptr))
        fail("cipher set-up");
    if (!EVP_CIPHER_CTX_set_key_length(ctx, 20))
        fail("setting the key length");
    if (!EVP_CipherInit_ex2(ctx, nullptr, m_key.data(), nullptr, 1, nullptr))
        fail("setting the key");
    EVP_CIPHER_CTX_set_padding(ctx, 0);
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
        m_ctx->start(m_iv.data(), encrypting);
        // One chain over the whole stream; 8192-byte calls keep each
        // length well inside an int.
        for (qsizetype done = 0; done < full;) {
            const int chunk = int(std::min<qsizetype>(8192, full - done));
            m_ctx->update(in + done, out + done, chunk);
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
