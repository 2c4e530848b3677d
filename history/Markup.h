// The writer every element of the report goes through, escaping text and attribute values, and
// the numbers it writes into a drawing.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Writes elements with their attributes and text; every text and every attribute value is
// escaped here, so that no caller needs to know whether a value from the history is harmless.
class Markup {
 public:
  using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

  Markup& open(std::string_view tag, Attributes attributes = {}) {
    start(tag, attributes);
    out_ += '>';
    return *this;
  }
  // An element without content: <path ... />.
  Markup& leaf(std::string_view tag, Attributes attributes = {}) {
    start(tag, attributes);
    out_ += "/>";
    return *this;
  }
  Markup& text(std::string_view text) {
    escapeInto(text);
    return *this;
  }
  Markup& close(std::string_view tag) {
    out_.append("</").append(tag).append(">");
    return *this;
  }
  // An element holding only text.
  Markup& element(std::string_view tag, std::string_view content, Attributes attributes = {}) {
    return open(tag, attributes).text(content).close(tag);
  }
  // Markup this file wrote itself, never anything from outside.
  Markup& trusted(std::string_view markup) {
    out_.append(markup);
    return *this;
  }
  Markup& newline() {
    out_ += '\n';
    return *this;
  }
  std::string take() { return std::move(out_); }

 private:
  void start(std::string_view tag, Attributes attributes) {
    out_.append("<").append(tag);
    for (const auto& [name, value] : attributes) {
      out_.append(" ").append(name).append("=\"");
      escapeInto(value);
      out_ += '"';
    }
  }
  void escapeInto(std::string_view text) {
    for (const char c : text) {
      switch (c) {
        case '&':
          out_ += "&amp;";
          break;
        case '<':
          out_ += "&lt;";
          break;
        case '>':
          out_ += "&gt;";
          break;
        case '"':
          out_ += "&quot;";
          break;
        case '\'':
          out_ += "&#39;";
          break;
        default:
          out_ += c;
      }
    }
  }

  std::string out_;
};

// A coordinate or length in a drawing, to a tenth.
inline std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}
