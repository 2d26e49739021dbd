// scripts/demo-servers.sh's seeding: one account on the servers described in
// the folder named by the argument, its inbox filled with the walk-through's
// mails; prints the account as "login password address", one per line.

#include "WalkthroughMails.h"

#include "testservers/TestServers.h"

#include <ctime>
#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <servers folder>\n";
        return 2;
    }
    try {
        const testservers::TestServers servers(argv[1]);
        const testservers::Account account = servers.newAccount("demo", "demo-password", true);
        walkthrough::createServiceFolders(servers, account);
        // No server answers on port 9 of the loopback: the HTML mail's remote
        // picture stays a broken one, whether or not a person loads it.
        walkthrough::seed(servers, account, walkthrough::makeMailbox(9, std::time(nullptr)));
        std::cout << account.login << "\n" << account.password << "\n" << account.address << "\n";
    } catch (const std::exception &e) {
        std::cerr << "demo seed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
