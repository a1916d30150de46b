#pragma once

#include "Application/Shell/TpAutoUpdate.h"
#include "Application/Shell/TpUpdateEntry.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"

/// Reads the update document into the check thread's product table.
///
///   <update>
///     <version product="QuillmereNuvexEdition" value=".." display=".." comments="..">
///       <win value="2.0.3.500" display="2.0.3" comments="..">
///         <downloadPageURL value="https://.."/>
///         <packageURL value="https://.."/>
///       </win>
///       <mac .../>
///       <downloadPageURL value=".."/>
///     </version>
///   </update>
///
/// Element names match in any letter case; missing attributes read as "".
/// Nothing counts before the first `update` element. Each `version` starts
/// a new product record, handed to the thread when the element ends. A
/// `downloadPageURL` belongs to the open `win` or `mac` section, else to the
/// product; a `packageURL` outside a section is ignored. Text content is
/// ignored.
///
/// Threads: the check thread, during one parse.
class TpAutoUpdateContentHandler : public ktXML::SAXContentHandler {
public:
    explicit TpAutoUpdateContentHandler(TpAutoUpdate::CheckThread* thread);

    bool startDocument() override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName,
                      const ktXML::SAXAttributes& attributes) override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;

private:
    enum class Section { None, Win, Mac };

    TpAutoUpdate::CheckThread* thread_;
    bool insideUpdate_ = false;
    TpUpdateEntry record_;
    Section section_ = Section::None;
};
