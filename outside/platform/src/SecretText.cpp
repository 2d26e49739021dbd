/*
 * Seals a short text by XOR with a keystream made from a fresh random nonce, then adds a tag over
 * nonce and cipher and encodes the whole in Base64. open takes the same steps backwards and checks
 * the tag before it deciphers. Both leave their output untouched when they return false.
 */
#include "SecretText.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace SecretText {

namespace {

const char kPrefix[] = "1:";
const int kNonceBytes = 12;
const int kTagBytes = 16;
// Longer values are not short secrets; refusing them bounds the work.
const int kMaxBytes = 64 * 1024;

// Both sub-keys derive from these bytes, so changing one makes every value sealed before fail in
// open.
QByteArray masterKey()
{
    static const unsigned char key[32] = {
        0x5d, 0x91, 0x2e, 0xc4, 0x07, 0x6a, 0xb3, 0xf8, 0x1c, 0x44, 0x9e, 0x23, 0xd0, 0x7b, 0x65, 0x0a,
        0xe2, 0x38, 0x8f, 0x16, 0xa9, 0x53, 0xcd, 0x71, 0x0e, 0xb6, 0x2a, 0x94, 0x4f, 0xe7, 0x19, 0x82};
    return QByteArray(reinterpret_cast<const char *>(key), sizeof key);
}

// The purpose is hashed in front of the master key, which gives the keystream and the tag
// different keys.
QByteArray subKey(const char *purpose)
{
    return QCryptographicHash::hash(QByteArray(purpose) + masterKey(), QCryptographicHash::Sha256);
}

// SHA-256 in counter mode over (key, nonce, block number).
QByteArray keystream(const QByteArray &nonce, int length)
{
    const QByteArray key = subKey("stream");
    QByteArray stream;
    // Each block adds 32 bytes: a length of 40 takes two blocks, 64 bytes, cut to 40 below.
    for (quint32 block = 0; stream.size() < length; ++block) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(key);
        hash.addData(nonce);
        const char counter[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hash.addData(counter, 4);
        stream += hash.result();
    }
    stream.truncate(length);
    return stream;
}

QByteArray tag(const QByteArray &nonceAndCipher)
{
    return QMessageAuthenticationCode::hash(nonceAndCipher, subKey("tag"), QCryptographicHash::Sha256)
        .left(kTagBytes);
}

// The same call enciphers and deciphers. `stream` must be at least as long as `text`.
QByteArray xored(const QByteArray &text, const QByteArray &stream)
{
    QByteArray out(text);
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ stream[i]);
    return out;
}

} // namespace

bool seal(const std::string &plain, std::string &sealed)
{
    if (plain.size() > static_cast<size_t>(kMaxBytes))
        return false;
    QByteArray nonce(kNonceBytes, '\0');
    // Three 32-bit numbers fill the 12 bytes. A nonce must not repeat under one key, or two texts
    // would share a keystream.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), kNonceBytes / 4);
    const QByteArray text = QByteArray::fromStdString(plain);
    const QByteArray body = nonce + xored(text, keystream(nonce, text.size()));
    sealed = kPrefix + (body + tag(body)).toBase64().toStdString();
    return true;
}

bool open(const std::string &sealed, std::string &plain)
{
    const size_t prefix = sizeof kPrefix - 1;
    // The limit is 2 + 87381 + 64 = 87447 characters; the longest text seal accepts gives 87422.
    if (sealed.compare(0, prefix, kPrefix) != 0 || sealed.size() > prefix + kMaxBytes * 4 / 3 + 64)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(sealed.substr(prefix)),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Nonce and tag take 28 bytes; exactly 28 is a sealed empty text.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes)
        return false;
    const QByteArray body = decoded.decoded.left(decoded.decoded.size() - kTagBytes);
    const QByteArray expected = tag(body);
    const QByteArray given = decoded.decoded.right(kTagBytes);
    // Differences from all 16 bytes are gathered before the decision, so the time taken does not
    // show where the first mismatch is.
    unsigned char difference = 0;
    for (int i = 0; i < kTagBytes; ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    if (difference != 0)
        return false;
    const QByteArray nonce = body.left(kNonceBytes);
    const QByteArray cipher = body.mid(kNonceBytes);
    plain = xored(cipher, keystream(nonce, cipher.size())).toStdString();
    return true;
}

} // namespace SecretText
