#pragma once
// Receiver of what libcurl hands over during one transfer. The transfer
// object (libsuit_http) forwards every libcurl callback to one of these.

#include <cstddef>

class libsuit_callback {
public:
    virtual ~libsuit_callback();

    // Each header line of the answer; the default accepts and drops it.
    virtual size_t on_header(void *data, size_t size, size_t count);
    // Each piece of the answer body; the default accepts and drops it.
    virtual size_t on_write(void *data, size_t size, size_t count);
    // Each request for upload data; the default reports it all as given.
    virtual size_t on_read(void *data, size_t size, size_t count);
    // Transfer progress; a non-zero result aborts the transfer.
    virtual int on_progress(double downloadTotal, double downloaded, double uploadTotal,
                            double uploaded);
};
