// The simulated web browser as an automation server:
// "InternetExplorer.Application" and the HTML document object model it
// gives for a page (html_document.h). The server table (servers.h) serves
// it from the start.
//
// Browser: Navigate(url, flags, frame, post data, headers) reads a local
// page ("file://C:\KS\page.htm", a "file:///" address or a plain path)
// at once, so Busy is always false and ReadyState 4; Document is the page's
// document, or no object when the page could not be read (missing, larger
// than 32 MiB). Visible, LocationURL and Quit are kept. No script runs.
//
// Document: all, body, documentElement, title, bgColor, fgColor,
// linkColor, vlinkColor, alinkColor (the BODY's colours as "#rrggbb", with
// the browser's defaults), mimeType ("HTML Document" for a page; "Text
// Document", "GIF Image", ... for what is no page), URL, readyState,
// forms, images, links, getElementsByTagName.
//
// Collections: length, item(name or index [, index]) (the default member;
// an index outside the collection gives no object, a name the element with
// that id or name, or a collection when several have it), tags(TAG).
//
// Elements: tagName, innerText, innerHTML, outerHTML, parentElement, all,
// children, id, className, style (inline declarations by camel-case name,
// cssText), getAttribute, sourceIndex, offsetLeft/offsetTop/clientWidth/
// clientHeight of a layer placed by its inline style (html_style.h), and the attributes reflected as
// properties with the browser's types and defaults: integers (colSpan,
// rowSpan, hspace, vspace, scrollAmount 6, scrollDelay 85, marquee loop -1,
// ...), booleans (noShade, checked, multiple, ...), colours ("#rrggbb"),
// addresses made absolute against the page (src, href, dynsrc, lowsrc,
// background, as "file:///C:/KS/a.gif"), numbers that may be percentages
// (width, height, border, cellSpacing, cellPadding, size: a 32-bit integer
// when written as a plain integer, else the text), texts (everything else;
// an attribute no table names is reflected as its text). Tables give rows,
// rows give cells, forms length, elements and item, selects options.
//
// Reading a member the element does not have throws kErrorUnknownName, as
// the browser's dispatch interface does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::internet_explorer {

inline constexpr char kApplicationProgId[] = "InternetExplorer.Application";

// The (ProgID, factory) pairs of this server.
std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers();

// The document of a page read from memory (tests, fuzzing): path is the
// page's Windows path, used for its address and for mimeType.
ObjectPtr DocumentFromBytes(std::string_view bytes, const std::string& path);

// How the browser learns a picture's natural size, which an IMG without a
// width or height attribute reports (the other side scaled when that one is
// written in pixels): a reader from the picture's Windows path to its
// (width, height) as the file's header gives it, nullopt when it reads no
// picture. The platform layer decodes no pictures itself; until a reader is
// set such an IMG reads 0.
using PictureSizeReader = std::function<std::optional<std::pair<int32_t, int32_t>>(const std::string& path)>;
void SetPictureSizeReader(PictureSizeReader reader);

// The Windows path a page address names ("file:///C:/KS/a%20b.gif",
// "file://C:\KS\a.gif" or a plain path).
std::string PathOfAddress(std::string url);

// The document's mimeType for a page file of that name and content.
std::string MimeTypeOf(const std::string& path, std::string_view bytes);

}  // namespace platform::automation::internet_explorer
