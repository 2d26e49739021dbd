// quarlen_tnef_bench [count] [rounds]: the TNEF reader's listing of `count`
// attachments (5,000 by default) all named alike ("a", numbered "a (2)",
// "a (3)", ...) beside as many distinct names; prints the median seconds of
// each and their ratio. Numbering alike names was quadratic once: the ratio
// stays near 1 where it is linear.

#include "tnef/TnefReader.h"

#include "TnefStreamBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tnefbuild;

namespace {

double listingSeconds(int count, bool sameName)
{
    StreamBuilder s;
    for (int i = 0; i < count; ++i)
        s.newAttachment().title(sameName ? "a" : "a" + std::to_string(i)).data(bytesOf("x"));
    tnef::TnefReader reader;
    // The reader reports its progress on stdout; the figures go to stderr.
    if (reader.parse(s.out.data(), s.out.size()) != 0) {
        std::fprintf(stderr, "the stream did not parse\n");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<tnef::TnefFile> files = reader.files("/f/");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (files.size() != size_t(count)) {
        std::fprintf(stderr, "%zu files listed of %d\n", files.size(), count);
        std::exit(1);
    }
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (count < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [count] [rounds]\n", argv[0]);
        return 2;
    }
    std::vector<double> same, distinct;
    for (int round = 0; round < rounds; ++round) {
        distinct.push_back(listingSeconds(count, false));
        same.push_back(listingSeconds(count, true));
    }
    const double s = median(same), d = median(distinct);
    std::fprintf(stderr, "listing %d attachments, median of %d: %.4f s of one name, %.4f s of distinct names, "
                         "ratio %.2f\n", count, rounds, s, d, d > 0 ? s / d : 0.0);
    return 0;
}
