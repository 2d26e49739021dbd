#pragma once
// IMAP mailbox names in the modified UTF-7 of RFC 3501 (5.1.3): the store's
// path mapping, the folder-tree sync and the receive passes turn local folder
// names into server names and back with these. Whole paths may pass: "/" is
// printable ASCII and stays as it is. Pure functions, safe on any thread.
//
// Server names are untrusted. Decoding never fails: a run that is not closed
// ends at the first byte outside the base64 alphabet, a surrogate without its
// partner becomes U+FFFD, and bytes that are not UTF-8 are replaced the same way.

#include <QByteArray>
#include <QString>

#include <string>

QByteArray EncodeImapUtf7(const QString &name);
QString DecodeImapUtf7(const std::string &bytes);
QString DecodeImapUtf7Bytes(const QByteArray &bytes);
