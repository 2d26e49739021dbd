#pragma once
// The folder list the mail agent hands to its callback: server name -> item,
// in name order. An item with a non-zero flag is a folder the server lists;
// its count is the folder's number of messages (0 when the server did not
// tell it), its name the full server name with "/" between levels.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class MailBox {
public:
    struct item {
        int flag = 0;
        int64_t count = 0;
        std::string name;
    };
    using Map = std::map<std::string, std::shared_ptr<item>>;

    Map::iterator begin() { return m_items.begin(); }
    Map::iterator end() { return m_items.end(); }
    Map::const_iterator begin() const { return m_items.begin(); }
    Map::const_iterator end() const { return m_items.end(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    void add(const std::string &name, int flag, int64_t count)
    {
        m_items[name] = std::make_shared<item>(item{flag, count, name});
    }

private:
    Map m_items;
};
