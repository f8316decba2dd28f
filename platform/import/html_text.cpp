/*
 * Turns HTML into plain text by parsing it into a libxml2 tree and walking that tree depth first.
 * Walk decides what each node means and passes text, breaks, blocks and bullets to a CTextWriter,
 * which decides where blanks and newlines go. The writer carries its output and a pending space
 * through the whole walk, so its calls must come in document order.
 */
#include "platform/import/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>

namespace {
// Bounds the recursion in Walk, so deeply nested markup cannot exhaust the stack; content below
// this depth is left out.
constexpr int kMaxDepth = 256;

bool NameIs(const xmlNode* node, const char* const* names) {
  for (; *names; ++names)
    if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(*names)) == 0) return true;
  return false;
}

const char* const kHidden[] = {"script", "style", "head", "title", "template", nullptr};
const char* const kBlocks[] = {"p",          "div",     "h1",     "h2",     "h3",   "h4",
                               "h5",         "h6",      "ul",     "ol",     "tr",   "table",
                               "blockquote", "pre",     "hr",     "dl",     "dt",   "dd",
                               "section",    "article", "header", "footer", nullptr};

class CTextWriter {
 public:
  void Text(const char* text) {
    for (const char* p = text; *p; ++p) {
      char c = *p;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        // A blank is only remembered, and written once a visible character follows on the same
        // line. So "a " followed by "\n b" gives "a b", and blanks at the start of a line vanish.
        m_bSpace = true;
        continue;
      }
      if (m_bSpace && !m_strOut.empty() && m_strOut.back() != '\n') m_strOut += ' ';
      m_bSpace = false;
      m_strOut += c;
    }
  }
  void LineBreak() {
    m_strOut += '\n';
    m_bSpace = false;
  }
  // Blocks are set apart by one empty line, never more.
  void Paragraph() {
    m_bSpace = false;
    if (m_strOut.empty()) return;
    if (m_strOut.size() >= 2 && m_strOut.back() == '\n' && m_strOut[m_strOut.size() - 2] == '\n')
      return;
    // Tops the end up to exactly two newlines: "a" gains two, "a\n" gains one.
    m_strOut += m_strOut.back() == '\n' ? "\n" : "\n\n";
  }
  void Bullet() {
    if (!m_strOut.empty() && m_strOut.back() != '\n') m_strOut += '\n';
    m_strOut += "\xE2\x80\xA2 ";  // a bullet
    m_bSpace = false;
  }
  std::string Result() const {
    size_t end = m_strOut.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : m_strOut.substr(0, end + 1);
  }

 private:
  std::string m_strOut;
  bool m_bSpace = false;
};

void Walk(const xmlNode* node, CTextWriter* out, int depth) {
  for (; node && depth < kMaxDepth; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content) out->Text(reinterpret_cast<const char*>(node->content));
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    if (NameIs(node, kHidden)) continue;
    static const char* const kBreak[] = {"br", nullptr};
    static const char* const kItem[] = {"li", nullptr};
    static const char* const kCell[] = {"td", "th", nullptr};
    if (NameIs(node, kBreak)) {
      out->LineBreak();
      continue;
    }
    bool block = NameIs(node, kBlocks);
    if (NameIs(node, kItem))
      out->Bullet();
    else if (block)
      out->Paragraph();
    // Keeps neighbouring cells apart: two cells holding a and b come out as "a b". In the first
    // cell of a line the blank is dropped by the writer.
    if (NameIs(node, kCell)) out->Text(" ");
    Walk(node->children, out, depth + 1);
    // Closing the block as well keeps loose text after it out of its last line; Paragraph adds
    // nothing where the gap already exists.
    if (block) out->Paragraph();
    if (NameIs(node, kItem)) out->LineBreak();
  }
}
}  // namespace

std::string HtmlToText(const std::string& html) {
  if (html.empty()) return std::string();
  // NOIMPLIED adds no html or body around a fragment, so the top level may be several siblings,
  // which Walk follows through next.
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                      HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED);
  if (!doc) return std::string();
  CTextWriter out;
  Walk(doc->children, &out, 0);
  xmlFreeDoc(doc);
  return out.Result();
}
