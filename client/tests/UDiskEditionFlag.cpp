// The one difference between the two programs of an edition test: which
// edition the program is, as orvana_add_edition_test compiled it.
#include "UDiskEditionTest.h"

#ifndef ORVANA_TEST_UDISK
#error "built by orvana_add_edition_test, which says the edition"
#endif

const bool kUDiskEdition = ORVANA_TEST_UDISK != 0;
