#pragma once
// The mail list facade itself, in place of the fixture's recording one, for
// tests that show the real list and reader.

#include "kelvane/IMailList.h"

class ShownMailList : public IMailList {
public:
    ShownMailList() : m_previous(m_pInstance)
    {
        attach();
        m_pInstance = this;
    }
    ~ShownMailList() override { m_pInstance = m_previous; }

private:
    IMailList *m_previous;
};
