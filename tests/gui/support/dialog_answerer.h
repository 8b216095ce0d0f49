#pragma once
// A test helper that answers the program's message dialogs as a user would.

#include <gtest/gtest.h>
#include <wx/generic/msgdlgg.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <map>
#include <vector>

// Answers the message dialogs the way a user would: clicks the button that the dialog's text
// asks for, and records how many dialogs were open at once.
class TDialogAnswerer : public wxTimer {
public:
    explicit TDialogAnswerer(std::map<wxString, int> answers) : m_mapAnswers(std::move(answers))
    {
        Start(50);
    }
    void Notify() override
    {
        std::vector<wxGenericMessageDialog*> open;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxGenericMessageDialog*>(window);
                dialog != nullptr && dialog->IsModal())
                open.push_back(dialog);
        m_nMostOpenAtOnce = std::max(m_nMostOpenAtOnce, (int)open.size());
        // A user answers the dialog on top, the one opened last: a dialog under another modal
        // one cannot be clicked (and ending it first would end the wrong event loop).
        if (open.size() > 1) open.erase(open.begin(), open.end() - 1);
        for (wxGenericMessageDialog* dialog : open) {
            auto answer = m_mapAnswers.find(dialog->GetMessage());
            // A key ending in "*" answers every message that starts with the rest of it.
            if (answer == m_mapAnswers.end())
                for (auto it = m_mapAnswers.begin(); it != m_mapAnswers.end(); ++it)
                    if (it->first.EndsWith("*") && dialog->GetMessage().StartsWith(it->first.BeforeLast('*')))
                        answer = it;
            if (answer == m_mapAnswers.end()) {
                // A test that expects no other dialog fails on it instead of waiting for ever.
                if (m_bCloseUnexpected) {
                    m_vecUnexpected.push_back(dialog->GetMessage());
                    dialog->EndModal(wxID_CANCEL);
                }
                continue;
            }
            m_vecMessages.push_back(dialog->GetMessage());
            m_vecCaptions.push_back(dialog->GetTitle());
            m_vecStyles.push_back(dialog->GetMessageDialogStyle());
            ++m_nAnswered;
            wxWindow* button = dialog->FindWindow(answer->second);
            ASSERT_NE(button, nullptr) << "no button " << answer->second;
            wxCommandEvent click(wxEVT_BUTTON, answer->second);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
        }
    }
    std::map<wxString, int> m_mapAnswers;
    int m_nMostOpenAtOnce = 0;
    int m_nAnswered = 0;
    std::vector<long> m_vecStyles;
    std::vector<wxString> m_vecMessages;
    std::vector<wxString> m_vecCaptions;
    // Set: a dialog that no answer matches is recorded and closed as by Escape.
    bool m_bCloseUnexpected = false;
    std::vector<wxString> m_vecUnexpected;
};
