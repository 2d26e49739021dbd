// Parses every .eml file of a folder the way the mail core does when it stores
// a received mail and when it shows one, and prints the rate. With --hostile it
// times messages built to make a parser repeat work over the whole text
// instead (each must take about as long as reading its bytes), and the
// composer's plain text of hostile HTML.
//
//   quarlen_bench <folder> [rounds]
//   quarlen_bench --hostile [part of a case's name] [size factor]
//
// The size factor (default 1, may be a fraction) multiplies the length of the
// parts' names and the size of the HTML pages, so that a case timed at 0.5, 1,
// 2 and 4 shows whether its time grows with its size or faster.

#include "quarlen/IMimePackage.h"
#include "quarlen/IMimeParse.h"
#include "testsupport/PrivateHomes.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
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

std::vector<std::pair<std::string, std::string>> HostileMessages(double factor)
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
    const auto nameSize = static_cast<std::size_t>(16384 * factor);
    for (const char *word : {"=?utf-8?B?5L2g5aW9 ", "=?utf-8?B?5L2g?= "}) {
        std::string name;
        while (name.size() < nameSize)
            name += word;
        std::string named = "Content-Type: multipart/mixed; boundary=M\r\n\r\n";
        for (int i = 0; i < 400; ++i)
            named += "--M\r\nContent-Type: application/octet-stream; name=\"" + name +
                     "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n";
        messages.emplace_back("400 parts named by " + std::to_string(nameSize / 1024) + " KiB " +
                                  (std::strstr(word, "?= ") ? "closed words" : "unclosed words"),
                              named + "--M--\r\n");
    }
    return messages;
}

// HTML pages the composer turns into the plain alternative.
std::vector<std::pair<std::string, std::string>> HostilePages(double factor)
{
    std::vector<std::pair<std::string, std::string>> pages;
    const auto size = static_cast<std::size_t>(800000 * factor);
    std::string bare, references;
    while (bare.size() < size)
        bare += "AT&T & co ";
    while (references.size() < size)
        references += "AT&amp;T &amp; ";
    const std::string kb = std::to_string(size / 1000) + " KB of HTML with ";
    pages.emplace_back(kb + "bare '&'", bare);
    pages.emplace_back(kb + "\"&amp;\"", references);
    return pages;
}

// Wall and processor seconds of one case: on a busy machine the processor's
// are the steadier figure.
class Timer {
public:
    Timer() : m_wall(std::chrono::steady_clock::now()), m_cpu(cpuSeconds()) {}
    void print(const std::string &name, std::size_t bytes) const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
        std::printf("%-40s %6.1f MiB  %.3f s  cpu %.3f s\n", name.c_str(), bytes / 1048576.0, wall,
                    cpuSeconds() - m_cpu);
    }

private:
    static double cpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    }
    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};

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
        std::fprintf(stderr, "usage: %s <folder of .eml files> [rounds] | --hostile [case] [size factor]\n", argv[0]);
        return 2;
    }
    // The parser's own work folder lies in the XDG data folder: the run's
    // home and XDG folders are its own.
    const QTemporaryDir homes;
    if (homes.isValid())
        testsupport::usePrivateHomes(homes.path());
    if (std::strcmp(argv[1], "--hostile") == 0) {
        char pattern[] = "/tmp/quarlen-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        const std::string only = argc > 2 ? argv[2] : "";
        const double factor = argc > 3 ? std::max(0.01, std::atof(argv[3])) : 1.0;
        for (const auto &message : HostileMessages(factor)) {
            if (message.first.find(only) == std::string::npos)
                continue;
            const Timer timer;
            ParseLikeTheCore(message.second, pattern);
            timer.print(message.first, message.second.size());
        }
        std::filesystem::remove_all(pattern);
        for (const auto &page : HostilePages(factor)) {
            if (page.first.find(only) == std::string::npos)
                continue;
            const Timer timer;
            ComposeLikeTheWriter(page.second);
            timer.print(page.first, page.second.size());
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
