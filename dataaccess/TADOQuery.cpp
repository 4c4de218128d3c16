#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/SysUtils.h"
#include "dataaccess/ADODB.h"
#include "dataaccess/ConnectionImpl.h"
#include "dataaccess/OdbcError.h"

using herbal::Gb18030ToUtf16;
using herbal::Utf16ToGb18030;
using herbal::dataaccess::OdbcError;

namespace {

// Values are read in pieces of this many characters; a longer value whose
// total length the driver reports is then read in one more call.
constexpr size_t kChunkCharacters = 4096;

SQLWCHAR* Wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

}  // namespace

struct TADOQuery::Impl {
  TADOConnection* connection;
  SQLHSTMT statement = nullptr;
  uint64_t statement_generation = 0;  // connection generation it belongs to
  std::u16string prepared_sql;        // what `statement` holds prepared
  bool active = false;
  bool eof = true;
  std::vector<TField> fields;
  std::vector<std::u16string> field_names;  // as the driver gave them
  std::vector<std::u16string> parameter_values;
  std::vector<SQLLEN> parameter_lengths;
  std::vector<SQLWCHAR> chunk;

  const herbal::dataaccess::OdbcApi& api() const { return connection->impl()->api; }

  EADOError StatementError() const { return OdbcError(api(), SQL_HANDLE_STMT, statement); }

  void FreeStatement() {
    if (statement != nullptr) api().FreeHandle(SQL_HANDLE_STMT, statement);
    statement = nullptr;
    prepared_sql.clear();
    field_names.clear();
    fields.clear();
  }

  // Makes `statement` hold `sql` prepared on the current connection.
  void Prepare(const AnsiString& sql) {
    const auto* conn = connection->impl();
    if (statement != nullptr && statement_generation != conn->generation) FreeStatement();
    std::u16string text = Gb18030ToUtf16(sql);
    if (statement != nullptr && text == prepared_sql) return;
    FreeStatement();
    if (!SQL_SUCCEEDED(api().AllocHandle(SQL_HANDLE_STMT, conn->connection, &statement))) {
      statement = nullptr;
      throw OdbcError(api(), SQL_HANDLE_DBC, conn->connection);
    }
    statement_generation = conn->generation;
    if (!SQL_SUCCEEDED(
            api().PrepareW(statement, Wide(text), static_cast<SQLINTEGER>(text.size())))) {
      EADOError error = StatementError();
      FreeStatement();
      throw error;
    }
    prepared_sql = std::move(text);
  }

  void BindParameters(const std::vector<TParameter>& parameters) {
    parameter_values.clear();
    for (const TParameter& parameter : parameters) {
      parameter_values.push_back(Gb18030ToUtf16(parameter.Value));
    }
    parameter_lengths.assign(parameter_values.size(), 0);
    for (size_t i = 0; i < parameter_values.size(); ++i) {
      std::u16string& value = parameter_values[i];
      parameter_lengths[i] = static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR));
      SQLULEN column_size = std::max<SQLULEN>(1, value.size());
      SQLRETURN rc = api().BindParameter(statement, static_cast<SQLUSMALLINT>(i + 1),
                                         SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, column_size, 0,
                                         Wide(value), parameter_lengths[i], &parameter_lengths[i]);
      if (!SQL_SUCCEEDED(rc)) throw StatementError();
    }
  }

  void DescribeColumns() {
    if (!field_names.empty()) return;
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(api().NumResultCols(statement, &count))) throw StatementError();
    std::vector<SQLWCHAR> name(256);
    for (SQLUSMALLINT column = 1; column <= count; ++column) {
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      for (;;) {
        SQLRETURN rc = api().DescribeColW(statement, column, name.data(),
                                          static_cast<SQLSMALLINT>(name.size()), &length, &type,
                                          &size, &digits, &nullable);
        if (!SQL_SUCCEEDED(rc)) throw StatementError();
        if (length < static_cast<SQLSMALLINT>(name.size())) break;
        name.resize(static_cast<size_t>(length) + 1);
      }
      field_names.emplace_back(reinterpret_cast<const char16_t*>(name.data()),
                               static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)));
    }
    fields.assign(field_names.size(), TField());
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].FieldName = Utf16ToGb18030(field_names[i]);
    }
  }

  // Reads one column of the current row whole, however long it is.
  std::u16string ReadValue(SQLUSMALLINT column) {
    std::u16string value;
    if (chunk.size() < kChunkCharacters + 1) chunk.resize(kChunkCharacters + 1);
    for (;;) {
      SQLLEN length = 0;
      SQLLEN capacity = static_cast<SQLLEN>(chunk.size() * sizeof(SQLWCHAR));
      SQLRETURN rc = api().GetData(statement, column, SQL_C_WCHAR, chunk.data(), capacity, &length);
      if (rc == SQL_NO_DATA) return value;
      if (!SQL_SUCCEEDED(rc)) throw StatementError();
      if (length == SQL_NULL_DATA) return {};
      SQLLEN room = capacity - static_cast<SQLLEN>(sizeof(SQLWCHAR));
      bool whole = length != SQL_NO_TOTAL && length <= room;
      size_t characters = static_cast<size_t>(whole ? length : room) / sizeof(SQLWCHAR);
      value.append(reinterpret_cast<const char16_t*>(chunk.data()), characters);
      if (whole) return value;
      if (length != SQL_NO_TOTAL) {
        // The driver told the remaining length: fetch the rest in one call.
        size_t rest = static_cast<size_t>(length - room) / sizeof(SQLWCHAR);
        chunk.resize(std::max(chunk.size(), rest + 1));
      }
    }
  }

  void Fetch() {
    SQLRETURN rc = api().Fetch(statement);
    if (rc == SQL_NO_DATA) {
      eof = true;
      for (TField& field : fields) field.AsString.clear();
      return;
    }
    if (!SQL_SUCCEEDED(rc)) throw StatementError();
    eof = false;
    // Columns are read in ascending order, the one order every driver allows.
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].AsString = Utf16ToGb18030(ReadValue(static_cast<SQLUSMALLINT>(i + 1)));
    }
  }

  void CloseCursor() {
    if (statement != nullptr) api().FreeStmt(statement, SQL_CLOSE);
    active = false;
    eof = true;
    for (TField& field : fields) field.AsString.clear();
  }
};

TADOQuery::TADOQuery(TADOConnection* connection) : impl_(std::make_unique<Impl>()) {
  impl_->connection = connection;
}

TADOQuery::~TADOQuery() {
  Close();
  impl_->FreeStatement();
}

void TADOQuery::Open() {
  if (impl_->active) return;
  impl_->connection->Open();
  impl_->Prepare(SQL);
  try {
    impl_->BindParameters(Parameters);
    if (!SQL_SUCCEEDED(impl_->api().Execute(impl_->statement))) {
      throw impl_->StatementError();
    }
    impl_->active = true;
    impl_->DescribeColumns();
    impl_->Fetch();
  } catch (const EADOError&) {
    impl_->CloseCursor();
    impl_->FreeStatement();
    throw;
  }
}

void TADOQuery::Close() { impl_->CloseCursor(); }

bool TADOQuery::Active() const { return impl_->active; }

bool TADOQuery::Eof() const { return impl_->eof; }

void TADOQuery::Next() {
  if (!impl_->active || impl_->eof) return;
  impl_->Fetch();
}

TField* TADOQuery::FieldByName(const AnsiString& name) {
  std::u16string wanted = Gb18030ToUtf16(name);
  for (size_t i = 0; i < impl_->field_names.size(); ++i) {
    const std::u16string& candidate = impl_->field_names[i];
    UErrorCode status = U_ZERO_ERROR;
    if (u_strCaseCompare(candidate.data(), static_cast<int32_t>(candidate.size()), wanted.data(),
                         static_cast<int32_t>(wanted.size()), U_FOLD_CASE_DEFAULT, &status) == 0 &&
        U_SUCCESS(status)) {
      return &impl_->fields[i];
    }
  }
  throw EDatabaseError("Field '" + name + "' not found");
}
