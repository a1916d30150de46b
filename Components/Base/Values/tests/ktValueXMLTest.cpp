/*
 * Writes value trees as XML and reads them back, comparing exact bytes, rebuilt trees and error
 * messages. writeToBytes runs the writer over a memory stream, and readFragment feeds text through
 * the SAX reader into a ContentHandler, then takes over the value it built. Images are not stored
 * in the XML: the document holds a file name, and the pixels go through the installed
 * ktImageFileService, which the tests replace with one that keeps images in a map. That service is
 * global state, so ServiceScope restores the previous one when a test ends. A SideFileContext
 * carries the folder and the running image number from one image to the next.
 */
#include "Components/Base/Values/ktValueXML.h"

#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/Base/Values/ktImageValue.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/Base/Values/ktValueXMLContentHandler.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using ktString::IString;
using valuestest::fromU8;
using valuestest::u8;

namespace {

// Line ends are CRLF here and in the expected documents, so the comparisons below are exact to the
// byte.
const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

/// Keeps "written" images in memory by path.
class MemoryImageService : public ktImageFileService {
public:
    // Keyed by the full path in UTF-8, exactly as the writer passed it, which lets a test check
    // how folder and name were joined.
    std::map<std::string, ilImageRef> files;
    // Makes writeImage report failure, to show that a failed save reaches the result of
    // writeValue.
    bool failWrites = false;

    void readImage(ilImageRef& image, const IString& fileName, ktString::CString& formatName,
                   ImageFileInfo*) override {
        // An unknown path yields an empty image reference and leaves formatName alone; there is no
        // other error signal.
        auto it = files.find(u8(fileName));
        image = it == files.end() ? ilImageRef() : it->second;
        if (image)
            formatName = ktString::CString("TIFF");
    }
    bool writeImage(ilImage* image, const IString& fileName, const ktString::CString& format,
                    int32_t options) override {
        // Only TIFF with zero options is accepted, so a writer that passed any other format or
        // option would fail the tests that save images.
        if (failWrites || !image || format != ktString::CString("TIFF") || options != 0)
            return false;
        files[u8(fileName)] = ilImageRef(image);
        return true;
    }
};

/// Installs a service for the length of a test.
struct ServiceScope {
    explicit ServiceScope(ktImageFileService* service) {
        // The old service has to be fetched before install replaces it. Declare the service before
        // its scope: locals are destroyed in reverse order, so the service is then still alive
        // when the previous one is put back.
        previous = ktImageFileService::installed();
        ktImageFileService::install(service);
    }
    ~ServiceScope() { ktImageFileService::install(previous); }
    ktImageFileService* previous;
};

/// The bytes that writeValue produces for the value, as a whole document.
std::string writeToBytes(const ktValue* value, ktValueXML::SideFileContext& context,
                         bool* ok = nullptr) {
    // open_memstream allocates this buffer and moves it as it grows. The pointer and size can be
    // relied on only after a flush or close, and the caller has to free the buffer.
    char* data = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    {
        ktXML::XMLWriter writer;
        EXPECT_TRUE(writer.attach(stream));
        EXPECT_TRUE(writer.writeDeclaration());
        // With ok given, the caller expects that the write may fail and checks the result itself.
        // Without it, a failed write fails the test.
        const bool written = ktValueXML::writeValue(writer, context, value);
        if (ok)
            *ok = written;
        else
            EXPECT_TRUE(written);
        // The writer lets go of the stream while it is still open. The fclose that follows then
        // settles data and size before they are read.
        EXPECT_TRUE(writer.detach());
    }
    std::fclose(stream);
    std::string bytes(data, size);
    free(data);
    return bytes;
}

// Do not copy a result: the copy would hold the same pointer without a reference of its own, and
// both destructors would call unref. readFragment hands it out in a unique_ptr for that reason.
struct ReadResult {
    bool ok = false;
    std::string message;
    ktValue* value = nullptr; // one reference held by the result
    ~ReadResult() {
        if (value)
            value->unref();
    }
};

std::unique_ptr<ReadResult> readFragment(const std::string& xml,
                                         ktValueXML::SideFileContext* context = nullptr) {
    auto result = std::make_unique<ReadResult>();
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    ktValueXML::ContentHandler handler(context);
    reader->contentHandler = &handler;
    result->ok = reader->parseString(fromU8(xml));
    result->message = u8(handler.message());
    // takeValue passes the handler's reference to the result, so the value outlives the handler,
    // which is destroyed on return. After a failed parse this may be a partly built tree, and the
    // result's destructor releases that as well.
    result->value = handler.takeValue();
    return result;
}

// The size 3 x 2 x 1 x 4 in unsigned bytes is 24 bytes, or six 32-bit words, one per pixel. A seed
// of 200 fills them with 200 to 205, so the first word tells which image it is. The image is
// returned without a reference, and the ktImageValue it is passed to takes one.
ilDKMemoryImg* smallImage(uint32_t seed) {
    auto* image =
        new ilDKMemoryImg(ilSize(3, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    auto* words = static_cast<uint32_t*>(image->getBuffer());
    for (int i = 0; i < 6; ++i)
        words[i] = seed + static_cast<uint32_t>(i);
    return image;
}

} // namespace

TEST(ktValueXML, FragmentBytes) {
    auto* dict = new ktDictionary;
    dict->ref();
    dict->set(IString(u"count"), new ktNumberValue(int32_t(5)));
    dict->set(IString(u"ratio"), new ktNumberValue(0.1));
    dict->set(IString(u"nothing"), nullptr);
    auto* list = new ktArray;
    list->append(new ktNumberValue(true));
    list->append(new ktStringValue(IString(u"a & b")));
    list->append(nullptr);
    dict->set(IString(u"list"), list);
    dict->set(IString(u"empty"), new ktDictionary);
    // The largest 32-bit unsigned number, which would print as -1 if the writer treated it as
    // signed.
    dict->set(IString(u"big"), new ktNumberValue(uint32_t(4294967295u)));

    const valuestest::TempFolder scratch("kvbytes");
    const std::string& folder = scratch.path;
    const std::string path = folder + "/fragment.xml";
    {
        ktXML::XMLWriter writer;
        ASSERT_TRUE(writer.open(fromU8(path)));
        ASSERT_TRUE(writer.writeDeclaration());
        ktValueXML::SideFileContext context;
        ASSERT_TRUE(ktValueXML::writeValue(writer, context, dict));
        // The file must be closed before it is read back below, or buffered text could be missing
        // from it.
        ASSERT_TRUE(writer.close());
    }
    // Keys come out in sorted order, not in the order they were set: "count" went in first, but
    // "big" leads. Empty containers shrink to a single tag, the ampersand becomes a numeric
    // reference, and 0.1 is written with twenty digits after the point, which shows the double's
    // real value.
    EXPECT_EQ(valuestest::readFile(path), std::string(kXmlDecl) +
                                              "<dict>\r\n"
                                              "  <key>big</key>\r\n"
                                              "  <integer>4294967295</integer>\r\n"
                                              "  <key>count</key>\r\n"
                                              "  <integer>5</integer>\r\n"
                                              "  <key>empty</key>\r\n"
                                              "  <dict/>\r\n"
                                              "  <key>list</key>\r\n"
                                              "  <array>\r\n"
                                              "    <true/>\r\n"
                                              "    <string>a &#38; b</string>\r\n"
                                              "    <null/>\r\n"
                                              "  </array>\r\n"
                                              "  <key>nothing</key>\r\n"
                                              "  <null/>\r\n"
                                              "  <key>ratio</key>\r\n"
                                              "  <real>0.10000000000000000555</real>\r\n"
                                              "</dict>\r\n");
    // The dictionary is the only holder of its elements, directly or through the nested list, so
    // this one call frees the whole tree.
    dict->unref();
}

TEST(ktValueXML, ReadsTheFormBack) {
    // The input is looser than what the writer produces: bare line feeds, spaces around keys and
    // numbers, a hex integer, a decimal comma and an integer that is no number.
    const auto r = readFragment("<dict>\n"
                                "  <key> count </key><integer>5</integer>\n"
                                "  <key>neg</key><integer> -5 </integer>\n"
                                "  <key>hex</key><integer>0x1F</integer>\n"
                                "  <key>bad</key><integer>abc</integer>\n"
                                "  <key>real</key><real>1,5</real>\n"
                                "  <key>text</key><string>  padded  </string>\n"
                                "  <key>nothing</key><null/>\n"
                                "  <key>list</key><array><false/><null/><real>2</real></array>\n"
                                "  <key>empty</key><dict/>\n"
                                "</dict>");
    ASSERT_TRUE(r->ok) << r->message;
    auto* dict = dynamic_cast<ktDictionary*>(r->value);
    ASSERT_NE(dict, nullptr);
    // The handler is gone by now, so the one reference left is the result's own.
    EXPECT_EQ(dict->refCount(), 1);
    EXPECT_EQ(dict->count(), 9);

    const ktNumberValue* count = dict->getNumber(IString(u"count"));
    ASSERT_NE(count, nullptr);
    // The sign in the text picks the kind. An int32_t 5 is written as "5" and comes back Unsigned,
    // while "-5" comes back Signed.
    EXPECT_EQ(count->kind(), ktNumberValue::Unsigned); // no minus sign
    EXPECT_EQ(count->asInt(), 5);
    EXPECT_EQ(dict->getNumber(IString(u"neg"))->kind(), ktNumberValue::Signed);
    EXPECT_EQ(dict->getNumber(IString(u"neg"))->asInt(), -5);
    EXPECT_EQ(dict->getNumber(IString(u"hex"))->asUInt(), 31u);
    // Text that is no number reads as 0 and does not fail the parse.
    EXPECT_EQ(dict->getNumber(IString(u"bad"))->asUInt(), 0u);
    EXPECT_EQ(dict->getNumber(IString(u"real"))->kind(), ktNumberValue::Real);
    EXPECT_EQ(dict->getNumber(IString(u"real"))->asDouble(), 1.5);
    // Outer spaces are dropped from string content as well as from keys, so such padding does not
    // survive reading.
    EXPECT_EQ(u8(dict->getString(IString(u"text"))), "padded");
    EXPECT_TRUE(dict->contains(IString(u"nothing")));
    EXPECT_EQ(dict->get(IString(u"nothing")), nullptr);

    ktArray* list = dict->getArray(IString(u"list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->refCount(), 1); // the dictionary is the only holder
    ASSERT_EQ(list->count(), 3);
    EXPECT_FALSE(list->getNumber(0)->asBool());
    EXPECT_EQ(list->getNumber(0)->kind(), ktNumberValue::Boolean);
    EXPECT_EQ(list->get(1), nullptr);
    EXPECT_EQ(list->getNumber(2)->asDouble(), 2.0);
    ASSERT_NE(dict->getDictionary(IString(u"empty")), nullptr);
    EXPECT_EQ(dict->getDictionary(IString(u"empty"))->count(), 0);
}

TEST(ktValueXML, NamesInAnyCaseAndSimpleRoots) {
    // Only element names ignore case. The key texts "a" and "b" are content and are still looked
    // up exactly.
    const auto upper = readFragment("<DICT><Key>a</Key><TRUE/><KEY>b</KEY><Array/></DICT>");
    ASSERT_TRUE(upper->ok) << upper->message;
    auto* dict = dynamic_cast<ktDictionary*>(upper->value);
    ASSERT_NE(dict, nullptr);
    EXPECT_TRUE(dict->getNumber(IString(u"a"))->asBool());
    EXPECT_EQ(dict->getArray(IString(u"b"))->count(), 0);

    const auto real = readFragment("<real>2.5</real>");
    ASSERT_TRUE(real->ok);
    auto* number = dynamic_cast<ktNumberValue*>(real->value);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->kind(), ktNumberValue::Real);
    EXPECT_EQ(number->refCount(), 1);

    const auto null = readFragment("<null/>");
    // A null root succeeds with a null value, so callers must look at ok, not at the pointer, to
    // detect a failure.
    EXPECT_TRUE(null->ok);
    EXPECT_EQ(null->value, nullptr);
}

TEST(ktValueXML, RoundTripRebuildsTheSameTree) {
    auto* root = new ktDictionary;
    root->ref();
    auto* inner = new ktDictionary;
    inner->set(IString(u"deep"), new ktArray);
    auto* outer = new ktArray;
    outer->append(inner);
    outer->append(new ktNumberValue(int32_t(-7)));
    // 3.25 is exact in both float and double, so reading it back as a double cannot change the
    // digits written the second time.
    outer->append(new ktNumberValue(3.25f));
    root->set(IString(u"outer"), outer);
    root->set(IString(u"\u00e9t\u00e9 <&>"), new ktStringValue(IString(u"line\"quote'")));
    root->set(IString(u"yes"), new ktNumberValue(true));

    ktValueXML::SideFileContext context;
    const std::string first = writeToBytes(root, context);
    const auto back = readFragment(first);
    ASSERT_TRUE(back->ok) << back->message;
    // Writing the rebuilt tree again compares structure, keys and values in one step. The accented
    // key with markup characters and the quoted text would differ here if escaping and reading did
    // not mirror each other.
    EXPECT_EQ(writeToBytes(back->value, context), first);
    root->unref();
}

TEST(ktValueXML, ReaderErrors) {
    struct Case {
        const char* xml;
        const char* message;
    };
    // Each document must stop the parse with exactly this message. An empty path counts as a
    // missing one, and the wording for an element nested in a simple value depends on whether that
    // value is the root or sits in a container. These reads pass no side-file context.
    const Case cases[] = {
        {"<dict><string>x</string></dict>", "next element must be a key"},
        {"<dict><key>a</key></dict>", "unexpected end of dictionary"},
        {"<dict><key><b/></key></dict>", "can't have nested element in key element"},
        {"<dict><key>a</key><bogus/></dict>", "unrecognized tag"},
        {"<plist/>", "unrecognized tag"},
        {"<image/>", "missing path attribute"},
        {"<array><image path=''/></array>", "missing path attribute"},
        {"<string>x<b/></string>", "can't have nested element within simple value"},
        {"<dict><key>a</key><string>x<true/></string></dict>", "can't have nested simple values"},
        {"<dict><key>a</key><string>x<dict/></string></dict>", "can't have nested simple values"},
        {"<array><string>x<array/></string></array>", "can't declare array here"},
        {"<image path='00000001.tif'/>", "can't open image file"},
        // Failures deep inside nested containers reach the outermost handler.
        {"<dict><key>a</key><array><dict><key>b</key><string>x</string><key>c</key><oops/>"
         "</dict></array></dict>",
         "unrecognized tag"},
        {"<array><dict><key>k</key></dict></array>", "unexpected end of dictionary"},
    };
    for (const Case& c : cases) {
        // Names the failing document in the output, since the checks in this loop share the same
        // source lines.
        SCOPED_TRACE(c.xml);
        const auto r = readFragment(c.xml);
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->message, c.message);
    }
}

TEST(ktValueXML, SecondRootIsRefused) {
    // A document cannot hold two roots, but a handler fed by another one can
    // see a second value after the first is complete.
    ktValueXML::ContentHandler handler(nullptr);
    ktXML::SAXAttributesImpl none;
    const IString empty;
    // The handler is driven by hand here. The element name goes in the second argument, and the
    // other names stay empty.
    ASSERT_TRUE(handler.startElement(empty, IString(u"true"), empty, none));
    ASSERT_TRUE(handler.endElement(empty, IString(u"true"), empty));
    EXPECT_EQ(handler.state(), ktValueXML::ContentHandler::Complete);
    EXPECT_FALSE(handler.startElement(empty, IString(u"real"), empty, none));
    EXPECT_EQ(u8(handler.message()), "can only handle a single root value");
    // Refusing the second root leaves the first value in place, still owned by the handler.
    ASSERT_NE(handler.value(), nullptr);
    EXPECT_TRUE(static_cast<ktNumberValue*>(handler.value())->asBool());
}

TEST(ktValueXML, PartialValueIsReleasedWithTheHandler) {
    // Read up to a failure inside a nested array; the handler's destructor
    // releases what it and its nested handler built (the sanitizers report a
    // leak otherwise).
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    ktValueXML::ContentHandler handler(nullptr);
    reader->contentHandler = &handler;
    EXPECT_FALSE(reader->parseString(
        IString(u"<dict><key>a</key><array><string>s</string><bad/></array></dict>")));
    ASSERT_NE(handler.value(), nullptr);
    // The dictionary exists from its start tag on, but "a" has no entry yet because its array
    // never reached its end tag.
    EXPECT_EQ(static_cast<ktDictionary*>(handler.value())->count(), 0);
    EXPECT_NE(handler.nestedHandler(), nullptr); // still reading the array
}

TEST(ktValueXML, ImagesBecomeNumberedSideFiles) {
    MemoryImageService service;
    ServiceScope scope(&service);
    auto* root = new ktArray;
    root->ref();
    root->append(new ktImageValue(smallImage(100)));
    root->append(new ktImageValue(smallImage(200)));

    ktValueXML::SideFileContext context;
    // The folder is used only to build the path given to the service. The document stores the bare
    // name, as the expected bytes show.
    context.folder = IString(u"/recordings/take1");
    const std::string bytes = writeToBytes(root, context);
    EXPECT_EQ(bytes, std::string(kXmlDecl) + "<array>\r\n"
                                             "  <image path=\"00000001.tif\"/>\r\n"
                                             "  <image path=\"00000002.tif\"/>\r\n"
                                             "</array>\r\n");
    // The count goes from 0 to 2, one step per image written, so a further write with this context
    // would not reuse these names.
    EXPECT_EQ(context.count, 2);
    ASSERT_EQ(service.files.size(), 2u);
    EXPECT_EQ(service.files.count("/recordings/take1/00000001.tif"), 1u);
    EXPECT_EQ(service.files.count("/recordings/take1/00000002.tif"), 1u);

    ktValueXML::SideFileContext readContext;
    readContext.folder = context.folder;
    const auto back = readFragment(bytes, &readContext);
    ASSERT_TRUE(back->ok) << back->message;
    auto* array = dynamic_cast<ktArray*>(back->value);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 2);
    auto* second = dynamic_cast<ktImageValue*>(array->get(1));
    ASSERT_NE(second, nullptr);
    // The first word is the seed, so 200 proves that the second entry was read from the second
    // file and not from the first.
    EXPECT_EQ(static_cast<uint32_t*>(static_cast<ilDKMemoryImg*>(second->image())->getBuffer())[0],
              200u);

    // Only plain names beside the document are read: a name reaching into
    // another folder fails even where the service would find a file.
    for (const char* name : {"../00000001.tif", "/recordings/take1/00000001.tif",
                             "sub/00000001.tif", "..\\00000001.tif", ".", ".."}) {
        SCOPED_TRACE(name);
        // The image is filed under both the joined path and the raw name, so a lookup by either
        // would succeed. The refusal below therefore has to come from the check of the name. The
        // reference is copied out first because the lines below write to the same map.
        const ilImageRef existing = service.files["/recordings/take1/00000001.tif"];
        service.files[std::string("/recordings/take1/") + name] = existing;
        service.files[name] = existing;
        const auto refused =
            readFragment(std::string("<image path='") + name + "'/>", &readContext);
        EXPECT_FALSE(refused->ok);
        EXPECT_EQ(refused->message, "can't open image file");
    }

    // A failed save fails the write.
    service.failWrites = true;
    // Starts as true, so the false expected below can only come from the failed write.
    bool ok = true;
    writeToBytes(root, context, &ok);
    EXPECT_FALSE(ok);
    root->unref();
}

TEST(ktValueXML, WithoutAnImageServiceImagesFail) {
    // Installing null leaves no service at all for this test, whatever was installed before, and
    // the scope puts the earlier one back.
    ServiceScope scope(nullptr);
    auto* image = new ktImageValue(smallImage(1));
    image->ref();
    ktValueXML::SideFileContext context;
    bool ok = true;
    writeToBytes(image, context, &ok);
    EXPECT_FALSE(ok);
    image->unref();
}

TEST(ktValueXML, SideFileNames) {
    ktValueXML::SideFileContext context;
    context.folder = IString(u"/data/rec");
    IString path, name;
    // The number is the context's count plus one, padded to eight digits: a count of 0 gives
    // 00000001, and 41 below gives 00000042. The extension is passed without its dot, and the path
    // is the folder, a slash and the name.
    ktValueXML::sideFileName(context, IString(u"tif"), path, name);
    EXPECT_EQ(u8(name), "00000001.tif");
    EXPECT_EQ(u8(path), "/data/rec/00000001.tif");
    context.count = 41;
    ktValueXML::sideFileName(context, IString(u"png"), path, name);
    EXPECT_EQ(u8(name), "00000042.png");
}
