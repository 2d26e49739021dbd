// Parses every .eml file of a folder the way the mail core does when it stores
// a received mail and when it shows one, and prints the rate.
//
//   quarlen_bench <folder> [rounds]

#include "quarlen/IMimeParse.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .eml files> [rounds]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    std::vector<std::string> messages;
    if (DIR *dir = opendir(argv[1])) {
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".eml") != 0)
                continue;
            std::ifstream in(std::string(argv[1]) + "/" + name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            messages.push_back(text.str());
        }
        closedir(dir);
    }
    if (messages.empty()) {
        std::fprintf(stderr, "no .eml files in %s\n", argv[1]);
        return 1;
    }
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (const std::string &message : messages) {
            IMimeParse *parser = createIMimeParse();
            parser->loadText(message);
            stString subject, plain, html;
            stAddress from;
            std::list<stAddress> to;
            std::list<stMimePart> attachments;
            int date[6];
            parser->getSubject(subject);
            parser->getFrom(from);
            parser->getTo(to);
            parser->getDate(date);
            parser->getPlainText(plain);
            parser->getAttachments(attachments);
            parser->getHtmlText(html, false);
            destroyIMimeParse(parser);
            bytes += message.size();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t count = messages.size() * static_cast<size_t>(rounds);
    std::printf("%zu messages (%zu files x %d rounds), %.1f MiB in %.3f s\n", count, messages.size(), rounds,
                bytes / 1048576.0, seconds);
    std::printf("%.0f messages/s, %.1f MiB/s\n", count / seconds, bytes / 1048576.0 / seconds);
    return 0;
}
