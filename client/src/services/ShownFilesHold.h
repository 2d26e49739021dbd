#pragma once
// What a window that shows or edits a mail's text holds of the pictures the
// core wrote to show it: they stay while the window names them, though the
// reader's kept text of the mail goes (IMail::holdShownFiles). The writer
// holds the text it loaded, the reader the text it shows. GUI thread only.

#include <QByteArray>

class ShownFilesHold {
public:
    ShownFilesHold() = default;
    ~ShownFilesHold();
    ShownFilesHold(const ShownFilesHold &) = delete;
    ShownFilesHold &operator=(const ShownFilesHold &) = delete;

    // Holds what `html` names, in place of what was held before.
    void hold(const QByteArray &html);
    // Gives the hold back; with `sweep`, the pictures nothing names any more
    // go at once (a writer closing), else with the next sweep.
    void release(bool sweep = false);

private:
    int m_token = 0;
};
