// Parses every .eml file of a folder the way the mail core does when it stores
// a received mail and when it shows one, and prints the rate. With --hostile it
// times messages built to make a parser repeat work over the whole text
// instead (each must take about as long as reading its bytes), and the
// composer's plain text of hostile HTML.
//
//   quarlen_bench <folder> [rounds]
//   quarlen_bench --hostile [part of a case's name]

#include "quarlen/IMimePackage.h"
#include "quarlen/IMimeParse.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// `workFolder` empty: the parser's own; inline images are written only with one.
void ParseLikeTheCore(const std::string &message, const std::string &workFolder = std::string())
{
    IMimeParse *parser = createIMimeParse();
    if (!workFolder.empty())
        parser->setWorkPath(workFolder);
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
    parser->getHtmlText(html, !workFolder.empty());
    destroyIMimeParse(parser);
}

std::vector<std::pair<std::string, std::string>> HostileMessages()
{
    std::vector<std::pair<std::string, std::string>> messages;
    std::string words;
    for (int i = 0; i < 2000000; ++i)
        words += "=?a?B?x";
    messages.emplace_back("subject of 2M unclosed encoded words", "Subject: " + words + "\r\n\r\nbody\r\n");

    std::string metas;
    for (int i = 0; i < 4000; ++i)
        metas += "<meta name=x>";
    messages.emplace_back("4000 <meta> tags before a 30 MiB page",
                          "Content-Type: text/html; charset=gbk\r\n\r\n" + metas + std::string(30 << 20, 'x'));

    std::string related = "Content-Type: multipart/related; boundary=R\r\n\r\n--R\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n\r\n" +
                          std::string(20 << 20, 'p');
    for (int i = 0; i < 5000; ++i)
        related += "<img src=\"cid:i" + std::to_string(i) + "@x\">";
    related += "\r\n";
    for (int i = 0; i < 5000; ++i)
        related += "--R\r\nContent-Type: image/gif; name=\"i" + std::to_string(i) + ".gif\"\r\nContent-ID: <i" +
                   std::to_string(i) + "@x>\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n";
    messages.emplace_back("20 MiB page with 5000 inline images", related + "--R--\r\n");

    std::string commas;
    for (int i = 0; i < 15000000; ++i)
        commas += "a,";
    messages.emplace_back("To field of 15M addresses", "To: " + commas + "\r\n\r\nbody\r\n");

    // Past the bound on kept fields every line is still looked at for the
    // fields a reader shows.
    std::string junk;
    for (int i = 0; i < 1000000; ++i)
        junk += "X-Junk: " + std::to_string(i) + "\r\n";
    messages.emplace_back("1M header fields before From", junk + "From: a@example.org\r\n\r\nbody\r\n");

    std::string groups = "To: ";
    for (int i = 0; i < 1000000; ++i)
        groups += "g" + std::to_string(i) + ": m@x;";
    messages.emplace_back("To field of 1M groups", groups + "\r\n\r\nbody\r\n");
    // Attachments named by encoded words that never close, 16 KiB each, and the same size of
    // closed words for reference.
    for (const char *word : {"=?utf-8?B?5L2g5aW9 ", "=?utf-8?B?5L2g?= "}) {
        std::string name;
        while (name.size() < 16384)
            name += word;
        std::string named = "Content-Type: multipart/mixed; boundary=M\r\n\r\n";
        for (int i = 0; i < 400; ++i)
            named += "--M\r\nContent-Type: application/octet-stream; name=\"" + name +
                     "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n";
        messages.emplace_back(std::string("400 parts named by 16 KiB ") +
                                  (std::strstr(word, "?= ") ? "closed words" : "unclosed words"),
                              named + "--M--\r\n");
    }
    return messages;
}

// HTML pages the composer turns into the plain alternative.
std::vector<std::pair<std::string, std::string>> HostilePages()
{
    std::vector<std::pair<std::string, std::string>> pages;
    std::string bare, references;
    while (bare.size() < 800000)
        bare += "AT&T & co ";
    while (references.size() < 800000)
        references += "AT&amp;T &amp; ";
    pages.emplace_back("800 KB of HTML with bare '&'", bare);
    pages.emplace_back("800 KB of HTML with \"&amp;\"", references);
    return pages;
}

void ComposeLikeTheWriter(const std::string &html)
{
    IMimePackage *package = createMimePackage();
    package->setSubject("bench", "utf-8");
    package->setHtmlText(html, "utf-8", "quoted-printable");
    package->build();
    std::string message;
    package->writeMessage(message, std::string());
    destroyMimePackage(package);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of .eml files> [rounds] | --hostile [case]\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--hostile") == 0) {
        char pattern[] = "/tmp/quarlen-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        const std::string only = argc > 2 ? argv[2] : "";
        for (const auto &message : HostileMessages()) {
            if (message.first.find(only) == std::string::npos)
                continue;
            const auto start = std::chrono::steady_clock::now();
            ParseLikeTheCore(message.second, pattern);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-40s %6.1f MiB  %.3f s\n", message.first.c_str(), message.second.size() / 1048576.0,
                        seconds);
        }
        std::filesystem::remove_all(pattern);
        for (const auto &page : HostilePages()) {
            if (page.first.find(only) == std::string::npos)
                continue;
            const auto start = std::chrono::steady_clock::now();
            ComposeLikeTheWriter(page.second);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-40s %6.1f MiB  %.3f s\n", page.first.c_str(), page.second.size() / 1048576.0, seconds);
        }
        return 0;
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
            ParseLikeTheCore(message);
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
