#pragma once

#include "formats/ListFiles.h"

#include <string_view>

namespace quavero {

// The locations of an XSPF playlist: the text of each <location> of a <track>, in document
// order, each without the white space at its ends.
//
// The document is read by a small strict reader of the XML that XSPF uses: elements,
// attributes, text, CDATA sections, comments and processing instructions, the five
// predefined entities and character references. A document type declaration is refused, so
// no entity of the file's own is ever expanded. Anything that is not well-formed XML (tags
// that do not match, an unknown entity, text outside the root, a root that is not
// <playlist>) throws ListSyntaxError with its line. Names are matched by their local part,
// whatever prefix the namespace has.
ListEntries ParseXspf(std::string_view bytes);

}  // namespace quavero
