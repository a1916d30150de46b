#pragma once

#include "Components/Base/OS/ktHelp.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The system's help: HTML start pages and PDF documents in the folder
/// "Help" beside the program, one sub-folder per language:
///
///     Help/Help%04X/index.html   start page of the language (0409, 0411, ...)
///     Help/Help/index.html       when the language's folder does not exist
///     Help/Help%04X/name.pdf     document `name` in the language
///     Help/Help/name.pdf         when the language's copy does not exist
///
/// Help/Help holds the language-neutral (English) copy. Pages and documents
/// are shown through `ktWinWeb::openInBrowser`, which accepts files inside
/// the help folder only.
///
/// Lifetime and threads as `ktHelp`.
class ktWinHelp : public ktHelp {
public:
    /// Shows the start page; the topic does not choose a page.
    void showHelp(const ktString::IString& topic) override;
    void showIndex() override;
    void showDocument(const ktString::IString& name) override;
    /// True on the systems the program treats as current (their viewer
    /// opens PDF files); otherwise whether the launcher's program exists.
    bool canShowDocument(const ktString::IString& name) override;
    /// `documentPathFor` in the current language.
    ktString::IString documentPath(const ktString::IString& name) override;

    /// The start page for the language, with the fallback above (decided by
    /// whether the language's folder exists).
    static ktString::IString indexPathFor(uint16_t languageId);
    /// The PDF of the document for the language, with the fallback above
    /// (decided by whether the language's copy exists).
    static ktString::IString documentPathFor(const ktString::IString& name, uint16_t languageId);

    /// The program folder joined with "Help".
    static ktString::IString helpFolder();
    /// The folder of the running program, or the one set for tests.
    static ktString::IString programFolder();
    /// Replaces the program folder (tests); an empty text restores the
    /// running program's.
    static void setProgramFolder(const ktString::IString& folder);
};
