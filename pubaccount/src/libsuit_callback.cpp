/*
 * Default receiver: it discards what it is offered, reports every byte as handled and returns 0
 * from on_progress, libcurl's value for carrying on.
 */
#include "sorrelby/libsuit_callback.h"

libsuit_callback::~libsuit_callback() = default;

size_t libsuit_callback::on_header(void *, size_t size, size_t count)
{
    return size * count;
}

size_t libsuit_callback::on_write(void *, size_t size, size_t count)
{
    return size * count;
}

size_t libsuit_callback::on_read(void *, size_t size, size_t count)
{
    return size * count;
}

int libsuit_callback::on_progress(double, double, double, double)
{
    return 0;
}
