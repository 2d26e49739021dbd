#pragma once
// What the stand-in client prints when it starts; its test checks it.
const char *greeting();
