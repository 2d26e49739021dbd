#pragma once
// What the pages below the shell need from above, registered in one place:
// the writer opened for an address of the reader, the older mail of an
// account added in the account settings, and the rule dialogs of the mail
// list and the reader's tool bar. The main window's file calls it when the
// program loads; a test that builds those pages without the main window
// calls it itself. Calling it again changes nothing.
void WirePages();
