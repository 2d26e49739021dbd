/* The reference beside quarlen_bench: GMime parsing the same folder of .eml
 * files the same number of rounds, reading the same fields and decoding
 * every part (text parts to UTF-8, other parts out of their transfer
 * encoding), and printing the time in the same form.
 *
 * glibc loads a charset's conversion module when the first converter for it
 * is opened and unloads it when the last one is closed, and GMime opens and
 * closes a converter for every text it converts: left alone, the run would
 * mostly time the C library's module loading. So that it times GMime, the
 * driver opens one converter for every charset the messages name before the
 * clock starts and keeps it open to the end; GMime itself is unchanged.
 *
 *   gmime_bench <folder> [rounds]
 */
#include <gmime/gmime.h>

#include <ctype.h>
#include <dirent.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double monotonic_seconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void decode_part(GMimeObject *parent, GMimeObject *part, gpointer data)
{
    (void) parent;
    (void) data;
    if (GMIME_IS_TEXT_PART(part)) {
        g_free(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
    } else if (GMIME_IS_PART(part)) {
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
        if (content) {
            GMimeStream *sink = g_mime_stream_mem_new();
            g_mime_data_wrapper_write_to_stream(content, sink);
            g_object_unref(sink);
        }
    }
}

static void parse_like_a_reader(const char *text, size_t length)
{
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(text, length);
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
    if (message) {
        (void) g_mime_message_get_subject(message);
        InternetAddressList *from = g_mime_message_get_from(message);
        InternetAddressList *to = g_mime_message_get_to(message);
        for (int i = 0; from && i < internet_address_list_length(from); ++i)
            (void) internet_address_get_name(internet_address_list_get_address(from, i));
        for (int i = 0; to && i < internet_address_list_length(to); ++i)
            (void) internet_address_get_name(internet_address_list_get_address(to, i));
        GDateTime *date = g_mime_message_get_date(message);
        (void) date;
        g_mime_message_foreach(message, decode_part, NULL);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
}

/* Every charset the text names, in parameters (charset=x, charset="x") and
 * encoded words (=?x?), opened once as a converter to UTF-8 under the name
 * GMime gives it; the converters are added to `open` (up to `max`). */
static int keep_charsets_loaded(const char *text, size_t length, iconv_t *open, int count, int max)
{
    for (size_t i = 0; i + 2 < length && count < max; ++i) {
        size_t start;
        if (g_ascii_strncasecmp(text + i, "charset=", 8) == 0) {
            start = i + 8;
            if (start < length && text[start] == '"')
                ++start;
        } else if (text[i] == '=' && text[i + 1] == '?') {
            start = i + 2;
        } else {
            continue;
        }
        size_t end = start;
        while (end < length && end - start < 40 && (isalnum((unsigned char) text[end]) || strchr("-_.:", text[end])))
            ++end;
        if (end == start)
            continue;
        char name[48];
        memcpy(name, text + start, end - start);
        name[end - start] = '\0';
        iconv_t cd = iconv_open("UTF-8", g_mime_charset_iconv_name(name));
        if (cd != (iconv_t) -1)
            open[count++] = cd;
    }
    return count;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <folder of .eml files> [rounds]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 && atoi(argv[2]) > 0 ? atoi(argv[2]) : 20;
    g_mime_init();
    char *texts[4096];
    size_t lengths[4096];
    int count = 0;
    DIR *dir = opendir(argv[1]);
    struct dirent *entry;
    while (dir && (entry = readdir(dir)) && count < 4096) {
        const size_t n = strlen(entry->d_name);
        if (n < 4 || strcmp(entry->d_name + n - 4, ".eml") != 0)
            continue;
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
        gsize length = 0;
        if (g_file_get_contents(path, &texts[count], &length, NULL)) {
            lengths[count] = length;
            ++count;
        }
    }
    if (dir)
        closedir(dir);
    if (count == 0) {
        fprintf(stderr, "no .eml files in %s\n", argv[1]);
        return 1;
    }
    static iconv_t converters[4096];
    int converterCount = 0;
    for (int i = 0; i < count; ++i)
        converterCount = keep_charsets_loaded(texts[i], lengths[i], converters, converterCount, 4096);
    size_t bytes = 0;
    const double start = monotonic_seconds();
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < count; ++i) {
            parse_like_a_reader(texts[i], lengths[i]);
            bytes += lengths[i];
        }
    const double seconds = monotonic_seconds() - start;
    const size_t messages = (size_t) count * (size_t) rounds;
    printf("%zu messages (%d files x %d rounds), %.1f MiB in %.3f s\n", messages, count, rounds, bytes / 1048576.0,
           seconds);
    printf("%.0f messages/s, %.1f MiB/s\n", messages / seconds, bytes / 1048576.0 / seconds);
    for (int i = 0; i < count; ++i)
        g_free(texts[i]);
    for (int i = 0; i < converterCount; ++i)
        iconv_close(converters[i]);
    g_mime_shutdown();
    return 0;
}
