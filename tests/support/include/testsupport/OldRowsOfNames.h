#pragma once
// Names that hold a '<' with no blank before it and no '>' after it, written
// into the program's own "name<address>" (the store's rows, the writer's
// chips, rule keywords, the recipients that become contacts) as each build of
// the program wrote them, with what each row means: the tests of the places
// that read such rows share this table.

#include <string>
#include <vector>

namespace testsupport {

struct OldNameRow {
    std::string build;   // which builds wrote the form
    std::string stored;  // the row as they wrote it
    std::string name;    // the name it is shown under
    std::string address; // the address it means; "" where the row stays whole
                         // (shown as written: no link, no chip that sends, no contact)
};

inline const std::vector<std::string> &OldNamesWithBrackets()
{
    static const std::vector<std::string> names = {"a<b", "Li<3", "张三<zhang", "Boss<b@x.example",
                                                   "x>y<z", "x\"<y", "<"};
    return names;
}

// Every name of OldNamesWithBrackets, addressed to `address`, in the form of
// each build.
inline std::vector<OldNameRow> OldRowsOfNames(const std::string &address)
{
    std::vector<OldNameRow> rows;
    for (const std::string &name : OldNamesWithBrackets()) {
        // The first builds wrote the name as it was and read the last '<'. A
        // name holding an address after its '<' makes the same text as a
        // sender a header forged ("Boss<boss@corp.example<attacker@evil.example>"),
        // and stays whole with it.
        const bool pair = name.find('@') != std::string::npos;
        rows.push_back({"first builds", name + "<" + address + ">", pair ? std::string() : name,
                        pair ? std::string() : address});
        // An earlier chip dropped the name's quote marks and quoted it, escaping nothing.
        std::string unquoted;
        for (char c : name)
            if (c != '"')
                unquoted += c;
        rows.push_back({"an earlier chip", "\"" + unquoted + "\"<" + address + ">", unquoted, address});
        // The store and the chips since: quoted, '"' and '\' escaped.
        std::string escaped = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        rows.push_back({"quoted and escaped", escaped + "\"<" + address + ">", name, address});
    }
    return rows;
}

} // namespace testsupport
