#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The help system: opens the start page and the help documents of the
/// user-interface language. The language comes from a `LanguageSource` that
/// the application installs (its locale manager); without one, English
/// (United States, 0x0409) is used.
///
/// Lifetime: one process-wide object (`instance`), made on first use and
/// destroyed at exit. Threads: UI thread only.
class ktHelp {
public:
    /// Answers the identifier of the current user-interface language
    /// (a Windows language identifier such as 0x0409 or 0x0411).
    class LanguageSource {
    public:
        virtual ~LanguageSource();
        virtual uint16_t currentLanguageId() = 0;
    };

    ktHelp() = default;
    virtual ~ktHelp();
    ktHelp(const ktHelp&) = delete;
    ktHelp& operator=(const ktHelp&) = delete;

    /// Shows help on a topic such as "Help_Hotkeys".
    virtual void showHelp(const ktString::IString& topic) = 0;
    /// Shows the start page of the help.
    virtual void showIndex() = 0;
    /// Shows the help document of that name.
    virtual void showDocument(const ktString::IString& name) = 0;
    /// Whether documents can be shown at all; true here.
    virtual bool canShowDocument(const ktString::IString& name);
    /// The path of the document of that name; the name itself here.
    virtual ktString::IString documentPath(const ktString::IString& name);

    /// `showHelp` with the topic "index".
    void showHelpIndex();

    /// The process-wide help object.
    static ktHelp* instance();

    /// Installs the source of the language (not owned; null: English). The
    /// source must outlive its use.
    static void setLanguageSource(LanguageSource* source);
    /// The current language: the source's answer, or 0x0409 without one.
    static uint16_t currentLanguageId();
};
