#pragma once
// The transfer object that callers instantiate (see libsuit_http).

#include "sorrelby/libsuit_http.h"

class CHttpWapper : public libsuit_http {
public:
    explicit CHttpWapper(libsuit_callback *callback);
    ~CHttpWapper() override;
};
