#pragma once
// A user of the corporate directory. Texts are UTF-8.

#include <string>
#include <vector>

struct CUserTb {
    int autoid = 0;                 // local key, given by the database on insert
    int corpid = 0;
    int id = 0;                     // the user's id on the directory server
    int uin = 0;
    std::vector<int> dept_id;       // account id, department and its ancestors (local ids)
    std::string rm_userid;
    int sort_seq = 0;
    std::string name;
    std::string nameFirst;
    std::string nameFirstChar;
    std::string nameFullChar;
    std::string email;
    std::string telephone;
    std::string position;           // shown only; never stored
    std::string imagePath;
    std::string memo;
    int status_mail = 0;
    int status_disk = 0;
    int modify_seq = 0;
    std::string create_time;
    std::string modify_time;
    int accountid = 0;
    int OftenRef = 0;               // its often-used row (read only; kept by the library)
    int folderRef = 0;              // id of its department folder, 0 for none
};
