/*
 * Loads an Ed25519 public key from base64 DER and checks detached signatures over bytes in memory
 * or over a whole file. The key comes from the system configuration when one is set there, and
 * otherwise from the compiled-in value. Failed verification answers false, while a file that
 * cannot be opened or mapped throws.
 */
#include "update/release_signature.h"

#include "platform/errors.h"
#include "settings/system_config.h"
#include "update/release_key.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

// Ed25519 signatures are always 64 bytes, so any other length is rejected before OpenSSL is asked.
constexpr qsizetype kSignatureBytes = 64;

struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

void ReleaseKey::Free::operator()(evp_pkey_st *key) const
{
    EVP_PKEY_free(key);
}

ReleaseKey::ReleaseKey(const QString &base64)
{
    // Strict decoding gives an empty result on any bad character, which leaves the key unset and
    // is rejected below.
    const QByteArray der = QByteArray::fromBase64(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    if (!der.isEmpty())
        m_key.reset(d2i_PUBKEY(nullptr, &p, long(der.size())));
    // d2i_PUBKEY accepts any public key type, so this check turns away RSA, EC and the rest.
    if (!m_key || EVP_PKEY_get_base_id(m_key.get()) != EVP_PKEY_ED25519)
        throw PelFormatError(QStringLiteral("The release key is not an Ed25519 public key."));
}

ReleaseKey::~ReleaseKey() = default;

QString ReleaseKey::builtIn()
{
    return QStringLiteral(PELLUCAN_RELEASE_PUBLIC_KEY);
}

QString ReleaseKey::configured()
{
    const QString value = systemConfigValue(QStringLiteral("Updater"), QStringLiteral("ReleasePublicKey"));
    // A value made only of whitespace counts as unset.
    return value.trimmed().isEmpty() ? builtIn() : value.trimmed();
}

bool ReleaseKey::verify(QByteArrayView data, const QByteArray &signature) const
{
    if (signature.size() != kSignatureBytes)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally: no digest, and the message in one piece.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    // An empty message still gets a non-null pointer, to a static byte, with a length of zero.
    const auto *bytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), bytes, size_t(data.size()))
           == 1;
}

bool ReleaseKey::verifyFile(const QString &path, const QByteArray &signature) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelIoError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // An empty file cannot be mapped, so it is verified as an empty message.
    if (file.size() == 0)
        return verify({}, signature);
    // Mapped, not read: an installer may be large.
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        throw PelIoError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const bool ok = verify(QByteArrayView(mapped, file.size()), signature);
    // Unmapped only after verify returns, since the view points into the mapping.
    file.unmap(const_cast<uchar *>(mapped));
    return ok;
}
