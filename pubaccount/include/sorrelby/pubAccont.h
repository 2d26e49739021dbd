#pragma once
// The public-account query: asks the service at `url` for the password of the
// public mailbox `pubMailId` and the rights of the private account `email`
// on it. The request is built from "config/pub_url.json" beside the program.
// Never fails other than through the result's contents (see pubPermitls).

#include "sorrelby/pubPermitls.h"

pubPermitls pubAccont(const char *email, const char *passwd, const char *pubMailId, const char *url);
