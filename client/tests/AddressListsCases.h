#pragma once
// Mails whose address fields write names that hold '<', '>', '@', commas,
// escaped quotes, comments, groups and encoded words: what the reader pane,
// a reply and its quote header must make of them. A name never gives an
// address (boss@corp.example is only ever named, never the sender).

#include <QString>
#include <QStringList>

#include <string>

struct AddressListsCase {
    const char *what;
    std::string from, to, cc;
    QString sender;        // the sender's address
    QString senderName;    // what the sender's link shows
    QStringList recipients; // the To addresses, in order
    QStringList copies;     // the Cc addresses, in order
};

inline const AddressListsCase kAddressListsCases[] = {
    {"a quoted name with '<', '>', '@', a comma and escaped quotes",
     "\"Boss <boss@corp.example>\" <attacker@evil.example>",
     "\"Doe, John\" <john@x.example>, \"a \\\"b\\\" >c\" <q@x.example>", "\"me@corp.example\" <m@evil.example>",
     "attacker@evil.example", "Boss <boss", {"john@x.example", "q@x.example"}, {"m@evil.example"}},
    {"comments and a group", "sam@x.example (Sam <boss@corp.example>)",
     "Team: ann@x.example, \"Bo, B\" <bo@x.example>;", "(boss@corp.example) carol@x.example",
     "sam@x.example", "Sam <boss", {"ann@x.example", "bo@x.example"}, {"carol@x.example"}},
    {"a whole encoded word and encoded words in names",
     "=?utf-8?B?IkJvc3MgPGJvc3NAY29ycC5leGFtcGxlPiIgPGF0dGFja2VyQGV2aWwuZXhhbXBsZT4=?=",
     "\"=?utf-8?B?5byg5LiJ?=\" <zs@x.example>", "=?utf-8?Q?Boss_<boss@corp.example>?= <mallory@evil.example>",
     "attacker@evil.example", "Boss <boss", {"zs@x.example"}, {"mallory@evil.example"}},
};

inline std::string AddressListsMail(const AddressListsCase &c)
{
    return "From: " + c.from + "\r\nTo: " + c.to + "\r\nCc: " + c.cc
        + "\r\nSubject: Addresses\r\nDate: Tue, 3 Mar 2026 10:20:00 +0800\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Body of the mail</p>\r\n";
}
