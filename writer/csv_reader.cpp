#include "writer/csv_reader.h"

namespace herbal::writer {

herbal::Status CsvReader::Fail(std::string message, size_t field) {
  error_line_ = line_;
  error_field_ = field;
  return Status::InvalidArgument(message);
}

herbal::Status CsvReader::Next(CsvRecord* record, bool* done) {
  record->clear();
  field_lines_.clear();
  if (error_line_ != 0) return Status::InvalidArgument("CSV reader stopped at an error");
  if (pos_ >= text_.size()) {
    *done = true;
    return Status::OK();
  }
  *done = false;
  record_line_ = line_;
  while (true) {
    const size_t field = record->size() + 1;
    field_lines_.push_back(line_);
    std::string value;
    bool quoted = false;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      quoted = true;
      const size_t start_line = line_;
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) {
          line_ = start_line;
          return Fail("quoted field is not closed", field);
        }
        char c = text_[pos_++];
        if (c == '"') {
          if (pos_ < text_.size() && text_[pos_] == '"') {
            value.push_back('"');
            ++pos_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        value.push_back(c);
      }
    } else {
      size_t end = text_.find_first_of(",\r\n\"", pos_);
      if (end == std::string_view::npos) end = text_.size();
      value.assign(text_.substr(pos_, end - pos_));
      pos_ = end;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        return Fail("quote inside a field that does not start with a quote", field);
      }
    }
    if (quoted || !value.empty()) {
      record->emplace_back(std::move(value));
    } else {
      record->emplace_back(std::nullopt);
    }
    // After a field: a comma, a line end, or the end of the text.
    if (pos_ >= text_.size()) return Status::OK();
    char c = text_[pos_];
    if (c == ',') {
      ++pos_;
      continue;
    }
    if (c == '\n') {
      ++pos_;
      ++line_;
      return Status::OK();
    }
    if (c == '\r') {
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        pos_ += 2;
        ++line_;
        return Status::OK();
      }
      return Fail("carriage return without a line feed outside quotes", field);
    }
    return Fail("unexpected character after the closing quote", field);
  }
}

}  // namespace herbal::writer
