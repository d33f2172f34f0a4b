/*
 * Wraps the Firebird object interfaces behind attachments, transactions, prepared statements,
 * cursors and a bulk row writer that exchange db::Value rows. Every engine call runs inside
 * guarded with a Status whose wrapper throws FbException, and that exception is rethrown as
 * db::fb::Error carrying the engine's text and SQL code. All data passes through messages built by
 * layOut. A statement picks its input slot types from each call's values and caches a few such
 * messages. Its output asks for whole numbers as BIGINT and all other numbers as DOUBLE, and
 * decodeRow turns rows back into Values. Interfaces are held in Ref and given up by the
 * detail::drop overloads, so an attachment or transaction left unended is detached or rolled back.
 */
#include "db/fb/Firebird.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <optional>

using namespace Firebird;

namespace db::fb {

namespace {

// The engine converts a database's UTF-8 file name into the character set of the process's locale, once
// set up; in the "C" locale a folder named with Turkish letters could not be opened at all.
IMaster* master() {
    // Runs once, thread-safely, as a function-local static. The locale is switched only when its
    // codeset is not already UTF-8, and before the master interface is first obtained.
    static IMaster* m = [] {
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
        return fb_get_master_interface();
    }();
    return m;
}

IUtil* util() { return master()->getUtilInterface(); }

// The character set given to every text parameter that inputTypes sends as VARYING.
constexpr unsigned kWin1254 = 55;

// A status wrapper per call; errors become db::fb::Error with the database's own text.
struct Status {
    // Owns one engine status; copying is deleted so it is disposed exactly once.
    Status() : raw(master()->getStatus()), wrapper(raw) {}
    ~Status() { raw->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    IStatus* raw;
    ThrowStatusWrapper wrapper;
    // Overloading & lets engine calls take `&st` and receive the throwing wrapper.
    ThrowStatusWrapper* operator&() { return &wrapper; }
};

// The formatted message is cut to the 4096-byte buffer.
[[noreturn]] void rethrow(const FbException& e) {
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, e.getStatus());
    int sqlcode = isc_sqlcode(e.getStatus()->getErrors());
    throw Error(buf, sqlcode);
}

// Returns whatever f returns, so engine results and handles pass straight through.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const FbException& e) {
        rethrow(e);
    }
}

// For giving interfaces up in destructors: never throws.
struct Quiet {
    // CheckStatusWrapper records an error instead of throwing, so it is usable in noexcept
    // cleanup.
    Quiet() : raw(master()->getStatus()), wrapper(raw) {}
    ~Quiet() { raw->dispose(); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    IStatus* raw;
    CheckStatusWrapper wrapper;
    CheckStatusWrapper* operator&() { return &wrapper; }
    bool failed() { return (raw->getState() & IStatus::STATE_ERRORS) != 0; }
};

// Ends an interface with `end` (detach, rollback, free, close, cancel); when that fails the interface is
// still ours and only released.
template <class T, class F>
void endQuietly(T* p, F&& end) noexcept {
    // A successful end call frees the interface itself; only a failed one leaves the reference to
    // be released here.
    Quiet st;
    end(p, &st);
    if (st.failed()) p->release();
}

}  // namespace

namespace detail {

// Dropping an attachment detaches it, and dropping a transaction rolls it back. An open blob is
// cancelled, so a half-written blob is discarded.
void drop(IAttachment* p) noexcept { endQuietly(p, [](IAttachment* a, CheckStatusWrapper* s) { a->detach(s); }); }
void drop(ITransaction* p) noexcept { endQuietly(p, [](ITransaction* t, CheckStatusWrapper* s) { t->rollback(s); }); }
void drop(IStatement* p) noexcept { endQuietly(p, [](IStatement* t, CheckStatusWrapper* s) { t->free(s); }); }
void drop(IResultSet* p) noexcept { endQuietly(p, [](IResultSet* r, CheckStatusWrapper* s) { r->close(s); }); }
void drop(IBlob* p) noexcept { endQuietly(p, [](IBlob* b, CheckStatusWrapper* s) { b->cancel(s); }); }
void drop(IMessageMetadata* p) noexcept { p->release(); }
void drop(IMetadataBuilder* p) noexcept { p->release(); }
void drop(IProvider* p) noexcept { p->release(); }
void drop(IXpbBuilder* p) noexcept { p->dispose(); }

}  // namespace detail

namespace {

using detail::Ref;

// Each parameter is a "key=value" line; a line with no '=' has an empty value. Unknown keys are
// ignored, and no_garbage_collect uses only its key.
Ref<IXpbBuilder> buildDpb(ThrowStatusWrapper* st, const AttachOptions& options, bool creating) {
    Ref<IXpbBuilder> dpb(util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
    // Paths are UTF-8 (a company folder may be named with Turkish letters); without this tag the engine reads
    // the file name in the connection's character set.
    dpb->insertTag(st, isc_dpb_utf8_filename);
    for (const auto& line : options.params) {
        auto eq = line.find('=');
        std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "lc_ctype") dpb->insertString(st, isc_dpb_lc_ctype, value.c_str());
        else if (key == "user_name") dpb->insertString(st, isc_dpb_user_name, value.c_str());
        else if (key == "password") dpb->insertString(st, isc_dpb_password, value.c_str());
        else if (key == "config") dpb->insertString(st, isc_dpb_config, value.c_str());
        else if (key == "sql_role_name") dpb->insertString(st, isc_dpb_sql_role_name, value.c_str());
        else if (key == "no_garbage_collect") dpb->insertTag(st, isc_dpb_no_garbage_collect);
    }
    // Dialect, default character set, page size (only when nonzero) and forced writes apply only
    // when creating. On attach, only forcedWritesOff is honoured.
    if (creating) {
        dpb->insertInt(st, isc_dpb_sql_dialect, static_cast<int>(options.dialect));
        dpb->insertString(st, isc_dpb_set_db_charset, options.defaultCharset.c_str());
        if (options.pageSize) dpb->insertInt(st, isc_dpb_page_size, static_cast<int>(options.pageSize));
        if (!options.forcedWrites) dpb->insertInt(st, isc_dpb_force_write, 0);
    } else if (options.forcedWritesOff) {
        dpb->insertInt(st, isc_dpb_force_write, 0);
    }
    return dpb;
}

// The low byte holds the character set id, so a collation in the high byte does not change the
// result. A UTF8 CHAR(10) of 40 bytes gives width 10.
unsigned bytesPerChar(unsigned charset) {
    switch (charset & 0xFF) {
        case 3: return 3;  // UNICODE_FSS
        case 4: return 4;  // UTF8
        default: return 1;
    }
}

std::vector<Column> describe(ThrowStatusWrapper* st, IMessageMetadata* meta) {
    std::vector<Column> cols;
    unsigned n = meta->getCount(st);
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        const char* alias = meta->getAlias(st, i);
        const char* field = meta->getField(st, i);
        c.name = alias && *alias ? alias : (field ? field : "");
        const char* rel = meta->getRelation(st, i);
        c.relation = rel ? rel : "";
        // Clearing the low bit drops the nullable flag, so the switch compares plain types.
        c.sqlType = meta->getType(st, i) & ~1u;
        c.scale = meta->getScale(st, i);
        c.required = !meta->isNullable(st, i);
        unsigned length = meta->getLength(st, i);
        switch (c.sqlType) {
            case SQL_SHORT:
            case SQL_LONG:
            // A negative scale marks NUMERIC/DECIMAL stored as an integer, for example
            // NUMERIC(15,2) with scale -2.
            case SQL_INT64: c.kind = c.scale < 0 ? Kind::Numeric : Kind::Integer; break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: c.kind = Kind::Float; break;
            case SQL_TEXT:
                c.kind = Kind::Text;
                c.fixedChar = true;
                c.width = length / bytesPerChar(meta->getCharSet(st, i));
                break;
            case SQL_VARYING:
                c.kind = Kind::Text;
                c.width = length / bytesPerChar(meta->getCharSet(st, i));
                break;
            // Blob sub_type 1 is text; every other sub_type is treated as binary.
            case SQL_BLOB: c.kind = meta->getSubType(st, i) == 1 ? Kind::TextBlob : Kind::BinaryBlob; break;
            case SQL_TYPE_DATE: c.kind = Kind::Date; break;
            case SQL_TYPE_TIME: c.kind = Kind::Time; break;
            case SQL_TIMESTAMP: c.kind = Kind::Timestamp; break;
            case SQL_BOOLEAN: c.kind = Kind::Boolean; break;
            default: c.kind = Kind::Other; break;
        }
        cols.push_back(std::move(c));
    }
    return cols;
}

// A message laid out by the engine from `builder`, in which each slot with a type (sqlType not 0) takes that
// type and the others keep the one the builder started from. The one place both directions are described.
Message layOut(ThrowStatusWrapper* st, IMetadataBuilder* builder, const std::vector<SlotType>& types) {
    for (unsigned i = 0; i < types.size(); ++i) {
        const SlotType& t = types[i];
        if (!t.sqlType) continue;
        // Adding 1 makes each typed slot nullable, so it gets the NULL indicator that fill and
        // decodeRow use.
        builder->setType(st, i, t.sqlType + 1);
        builder->setLength(st, i, t.length);
        builder->setScale(st, i, t.scale);
        if (t.sqlType == SQL_BLOB) builder->setSubType(st, i, t.subType);
        // A blob without a character set of its own keeps the column's.
        if (t.sqlType == SQL_TEXT || t.sqlType == SQL_VARYING || (t.sqlType == SQL_BLOB && t.charset))
            builder->setCharSet(st, i, t.charset);
    }
    Message m;
    // Offsets and the total length are read back from the engine's own layout instead of being
    // computed here, so alignment always matches what the engine expects.
    m.meta.reset(builder->getMetadata(st));
    IMessageMetadata* meta = m.meta.get();
    m.length = meta->getMessageLength(st);
    const unsigned n = meta->getCount(st);
    m.fields.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        Message::Slot& s = m.fields[i];
        s.type.sqlType = meta->getType(st, i) & ~1u;
        s.type.length = meta->getLength(st, i);
        s.type.scale = meta->getScale(st, i);
        s.type.subType = meta->getSubType(st, i);
        s.type.charset = meta->getCharSet(st, i);
        s.offset = meta->getOffset(st, i);
        s.nullOffset = meta->getNullOffset(st, i);
    }
    return m;
}

// The same from a statement's own description of its parameters or columns.
Message layOut(ThrowStatusWrapper* st, IMessageMetadata* native, const std::vector<SlotType>& types) {
    Ref<IMetadataBuilder> b(native->getBuilder(st));
    return layOut(st, b.get(), types);
}

std::string readBlob(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    Ref<IBlob> blob(att->openBlob(st, tra, &id, 0, nullptr));
    std::string out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        // RESULT_SEGMENT means the buffer held only part of a segment; that part is kept and the
        // loop reads the rest. Any other result, such as no more data, ends the loop.
        int rc = blob->getSegment(st, sizeof buf, buf, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) out.append(buf, got);
        else break;
    }
    // Closing explicitly lets a close error throw. If an exception leaves earlier, the Ref cancels
    // the blob instead.
    blob.end([&](IBlob* b) { b->close(st); });
    return out;
}

ISC_QUAD writeBlob(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, const std::string& data) {
    ISC_QUAD id{};
    Ref<IBlob> blob(att->createBlob(st, tra, &id, 0, nullptr));
    std::size_t pos = 0;
    while (pos < data.size()) {
        // Segments are at most 32767 bytes: 70000 bytes go out as 32767, 32767 and 4466. Empty
        // data makes a blob with no segments.
        unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(32767, data.size() - pos));
        blob->putSegment(st, chunk, data.data() + pos);
        pos += chunk;
    }
    blob.end([&](IBlob* b) { b->close(st); });
    return id;
}

// Attaching and creating differ only in the provider call and in the creation parameters.
IAttachment* connect(const std::string& database, const AttachOptions& options, bool creating) {
    // The provider is released when the lambda ends. The new attachment is returned raw, and the
    // caller must put it in a Ref.
    return guarded([&] {
        Status st;
        Ref<IXpbBuilder> dpb = buildDpb(&st, options, creating);
        Ref<IProvider> provider(master()->getDispatcher());
        const unsigned len = dpb->getBufferLength(&st);
        const unsigned char* buf = dpb->getBuffer(&st);
        return creating ? provider->createDatabase(&st, database.c_str(), len, buf)
                        : provider->attachDatabase(&st, database.c_str(), len, buf);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Attachment

std::unique_ptr<Attachment> Attachment::open(const std::string& database, const AttachOptions& options) {
    // Taken into a Ref before the Attachment is built, so if that construction throws, the
    // connection is detached.
    Ref<IAttachment> held(connect(database, options, false));
    std::unique_ptr<Attachment> a(new Attachment(nullptr, database));
    a->handle_ = std::move(held);
    return a;
}

std::unique_ptr<Attachment> Attachment::create(const std::string& database, const AttachOptions& options) {
    Ref<IAttachment> held(connect(database, options, true));
    std::unique_ptr<Attachment> a(new Attachment(nullptr, database));
    a->handle_ = std::move(held);
    return a;
}

void Attachment::detach() {
    guarded([&] {
        Status st;
        // A detach error throws Error.
        handle_.end([&](IAttachment* a) { a->detach(&st); });
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Attachment& attachment, const TransactionOptions& options) : attachment_(attachment) {
    // Always a read-write transaction. It is read committed (with or without record versions) when
    // asked for, and snapshot (concurrency) otherwise.
    guarded([&] {
        Status st;
        Ref<IXpbBuilder> tpb(util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(&st, isc_tpb_write);
        if (options.readCommitted) {
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, options.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        } else {
            tpb->insertTag(&st, isc_tpb_concurrency);
        }
        tpb->insertTag(&st, options.wait ? isc_tpb_wait : isc_tpb_nowait);
        if (!options.autoUndo) tpb->insertTag(&st, isc_tpb_no_auto_undo);
        handle_.reset(attachment.raw()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
    });
}

void Transaction::commit() {
    guarded([&] {
        Status st;
        handle_.end([&](ITransaction* t) { t->commit(&st); });
    });
}

// Does nothing once the transaction has ended. Otherwise it commits the work done so far but keeps
// the same transaction open.
void Transaction::commitRetaining() {
    if (!handle_) return;
    guarded([&] {
        Status st;
        handle_->commitRetaining(&st);
    });
}

void Transaction::rollback() {
    guarded([&] {
        Status st;
        handle_.end([&](ITransaction* t) { t->rollback(&st); });
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Statement

// An input message with its buffer; statements keep a few, one per representation their rows needed.
struct Statement::Input {
    Message message;
    std::vector<unsigned char> buffer;
};

Statement::Statement(Attachment& attachment, Transaction& transaction, const std::string& sql)
    : attachment_(attachment), sql_(sql) {
    guarded([&] {
        Status st;
        // Prepared in dialect 3, with metadata fetched during prepare.
        handle_.reset(attachment.raw()->prepare(&st, transaction.raw(), 0, sql.c_str(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA));
        {
            Ref<IMessageMetadata> in(handle_->getInputMetadata(&st));
            parameters_ = describe(&st, in.get());
        }
        // A statement with no cursor has no columns and no output message, and execute takes the
        // plain path for it.
        if (!(handle_->getFlags(&st) & IStatement::FLAG_HAS_CURSOR)) return;
        Ref<IMessageMetadata> out(handle_->getOutputMetadata(&st));
        columns_ = describe(&st, out.get());
        // Numbers arrive as BIGINT (whole) or DOUBLE PRECISION (scaled or floating); the rest as declared.
        std::vector<SlotType> received(columns_.size());
        // Scale stays 0, so NUMERIC(15,2) 12.34 arrives as the double 12.34, not as the scaled
        // integer 1234. Columns of other kinds keep their declared slot type.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].kind == Kind::Integer) received[i] = {SQL_INT64, sizeof(ISC_INT64), 0, 0, 0};
            else if (columns_[i].kind == Kind::Numeric || columns_[i].kind == Kind::Float)
                received[i] = {SQL_DOUBLE, sizeof(double), 0, 0, 0};
        }
        output_ = layOut(&st, out.get(), received);
    });
}

Statement::~Statement() = default;

std::vector<SlotType> Statement::inputTypes(const std::vector<Value>& params) const {
    // Each value is sent in its own type and the engine converts it to the column's. A NULL fits any type
    // (sqlType 0), so a loop of inserts whose rows differ only in which columns are empty reuses one or two
    // messages instead of building one per pattern of NULLs.
    std::vector<SlotType> types(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Value& v = params[i];
        const Column& p = parameters_[i];
        SlotType& t = types[i];
        if (isNull(v)) continue;
        if (std::holds_alternative<std::int64_t>(v)) t = {SQL_INT64, sizeof(ISC_INT64), 0, 0, 0};
        else if (std::holds_alternative<double>(v)) t = {SQL_DOUBLE, sizeof(double), 0, 0, 0};
        else if (const auto* s = std::get_if<std::string>(&v)) {
            // Text aimed at a blob column is written as a blob whose sub_type follows the column.
            if (p.kind == Kind::TextBlob || p.kind == Kind::BinaryBlob) {
                t = {SQL_BLOB, sizeof(ISC_QUAD), 0, p.kind == Kind::TextBlob ? 1 : 0, 0};
            } else {
                // Room for the column's width, doubled until the value fits: a text longer than its column
                // reaches the engine whole and fails there rather than being cut here.
                unsigned len = p.kind == Kind::Text ? std::max(1u, p.width) : 255u;
                while (len < s->size()) len *= 2;
                t = {SQL_VARYING, len, 0, 0, kWin1254};
            }
        } else if (std::holds_alternative<Date>(v)) t = {SQL_TYPE_DATE, sizeof(ISC_DATE), 0, 0, 0};
        else if (std::holds_alternative<Time>(v)) t = {SQL_TYPE_TIME, sizeof(ISC_TIME), 0, 0, 0};
        else t = {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0, 0, 0};
    }
    return types;
}

// Looks for a cached message that fits the wanted types. Each typed slot must have the same type,
// scale 0 and, for VARYING, at least the wanted length; NULL slots fit anything. Cached messages
// are kept newest first.
Statement::Input& Statement::inputFor(std::vector<SlotType> wanted) {
    auto fits = [&](const Input& in) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const SlotType& w = wanted[i];
            const SlotType& have = in.message.fields[i].type;
            if (!w.sqlType) continue;
            if (have.sqlType != w.sqlType || have.scale != 0) return false;
            if (w.sqlType == SQL_VARYING && have.length < w.length) return false;
        }
        return true;
    };
    for (auto& in : inputs_)
        if (fits(*in)) return *in;

    // Empty parameters take the type the most recent message gave them, so the new message fits the rows
    // that follow as well.
    if (!inputs_.empty()) {
        // front() is the most recently built message.
        const Message& last = inputs_.front()->message;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (!wanted[i].sqlType) wanted[i] = last.fields[i].type;
    }
    auto in = std::make_unique<Input>();
    guarded([&] {
        Status st;
        Ref<IMessageMetadata> native(handle_->getInputMetadata(&st));
        in->message = layOut(&st, native.get(), wanted);
    });
    in->buffer.assign(in->message.length, 0);
    // The new message goes to the front, and once more than kInputMessages are held the oldest is
    // dropped.
    inputs_.insert(inputs_.begin(), std::move(in));
    if (inputs_.size() > kInputMessages) inputs_.pop_back();
    return *inputs_.front();
}

void Statement::fill(Input& input, Transaction& transaction, const std::vector<Value>& params) {
    guarded([&] {
        Status st;
        unsigned char* buf = input.buffer.data();
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Value& v = params[i];
            const Message::Slot& slot = input.message.fields[i];
            // -1 in the indicator means NULL and 0 means a value; the data bytes of a NULL slot
            // are left as they were.
            short* nullFlag = reinterpret_cast<short*>(buf + slot.nullOffset);
            unsigned char* p = buf + slot.offset;
            if (isNull(v)) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            if (auto iv = std::get_if<std::int64_t>(&v)) {
                ISC_INT64 x = *iv;
                std::memcpy(p, &x, sizeof x);
            } else if (auto dv = std::get_if<double>(&v)) {
                std::memcpy(p, dv, sizeof(double));
            } else if (auto sv = std::get_if<std::string>(&v)) {
                if (slot.type.sqlType == SQL_BLOB) {
                    // The blob is written in the statement's transaction before the statement
                    // runs, and only its id goes into the message.
                    ISC_QUAD id = writeBlob(&st, attachment_.raw(), transaction.raw(), *sv);
                    std::memcpy(p, &id, sizeof id);
                } else {
                    // VARYING is stored as a two-byte length followed by the bytes, never more
                    // than the slot's length.
                    auto len = static_cast<unsigned short>(std::min<std::size_t>(sv->size(), slot.type.length));
                    std::memcpy(p, &len, sizeof len);
                    std::memcpy(p + sizeof len, sv->data(), len);
                }
            } else if (auto d = std::get_if<Date>(&v)) {
                ISC_DATE x = util()->encodeDate(d->year, d->month, d->day);
                std::memcpy(p, &x, sizeof x);
            } else if (auto t = std::get_if<Time>(&v)) {
                ISC_TIME x = util()->encodeTime(t->hour, t->minute, t->second, t->fraction);
                std::memcpy(p, &x, sizeof x);
            } else if (auto ts = std::get_if<Timestamp>(&v)) {
                ISC_TIMESTAMP x;
                x.timestamp_date = util()->encodeDate(ts->date.year, ts->date.month, ts->date.day);
                x.timestamp_time =
                    util()->encodeTime(ts->time.hour, ts->time.minute, ts->time.second, ts->time.fraction);
                std::memcpy(p, &x, sizeof x);
            }
        }
    });
}

Statement::Input& Statement::bind(Transaction& transaction, const std::vector<Value>& params) {
    // Checked before anything is laid out, because inputTypes and fill index parameters_ and the
    // message by position.
    if (params.size() != parameters_.size())
        throw Error("parameter count mismatch: " + std::to_string(params.size()) + " given, " +
                    std::to_string(parameters_.size()) + " expected by: " + sql_);
    Input& input = inputFor(inputTypes(params));
    fill(input, transaction, params);
    return input;
}

// Blob columns are read through the same transaction. A boolean becomes an int64 0 or 1, and a
// type not listed becomes NULL.
void Statement::decodeRow(Transaction& transaction, const unsigned char* buf, std::vector<Value>& row) {
    row.resize(columns_.size());
    Status st;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Message::Slot& slot = output_.fields[i];
        const short* nullFlag = reinterpret_cast<const short*>(buf + slot.nullOffset);
        if (*nullFlag) {
            row[i] = std::monostate{};
            continue;
        }
        const unsigned char* p = buf + slot.offset;
        switch (slot.type.sqlType) {
            case SQL_INT64: {
                ISC_INT64 x;
                std::memcpy(&x, p, sizeof x);
                row[i] = static_cast<std::int64_t>(x);
                break;
            }
            case SQL_LONG: {
                ISC_LONG x;
                std::memcpy(&x, p, sizeof x);
                row[i] = static_cast<std::int64_t>(x);
                break;
            }
            case SQL_SHORT: {
                short x;
                std::memcpy(&x, p, sizeof x);
                row[i] = static_cast<std::int64_t>(x);
                break;
            }
            case SQL_DOUBLE: {
                double x;
                std::memcpy(&x, p, sizeof x);
                row[i] = x;
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, sizeof x);
                row[i] = static_cast<double>(x);
                break;
            }
            case SQL_TEXT: {
                // CHAR(n) pads with blanks; the padding is not part of the value.
                row[i] = trimRight(std::string(reinterpret_cast<const char*>(p), slot.type.length));
                break;
            }
            case SQL_VARYING: {
                unsigned short len;
                std::memcpy(&len, p, sizeof len);
                row[i] = std::string(reinterpret_cast<const char*>(p + sizeof len), len);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                row[i] = guarded([&] { return readBlob(&st, attachment_.raw(), transaction.raw(), id); });
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, p, sizeof x);
                unsigned y, m, d;
                util()->decodeDate(x, &y, &m, &d);
                row[i] = Date{int(y), int(m), int(d)};
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, p, sizeof x);
                unsigned h, mi, s, f;
                util()->decodeTime(x, &h, &mi, &s, &f);
                row[i] = Time{int(h), int(mi), int(s), int(f)};
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, p, sizeof x);
                unsigned y, m, d, h, mi, s, f;
                util()->decodeDate(x.timestamp_date, &y, &m, &d);
                util()->decodeTime(x.timestamp_time, &h, &mi, &s, &f);
                row[i] = Timestamp{Date{int(y), int(m), int(d)}, Time{int(h), int(mi), int(s), int(f)}};
                break;
            }
            case SQL_BOOLEAN: row[i] = static_cast<std::int64_t>(*p ? 1 : 0); break;
            default: row[i] = std::monostate{}; break;
        }
    }
}

void Statement::execute(Transaction& transaction, const std::vector<Value>& params, std::vector<Value>* row) {
    // A statement with a cursor returns only its first row. The cursor is closed at once, and *row
    // is cleared when there is no row.
    if (hasResultSet()) {
        auto cursor = openCursor(transaction, params);
        std::vector<Value> first;
        bool got = cursor->fetch(first);
        cursor->close();
        if (row) {
            if (got) *row = std::move(first);
            else row->clear();
        }
        return;
    }
    Input& in = bind(transaction, params);
    guarded([&] {
        Status st;
        handle_->execute(&st, transaction.raw(), in.message.meta.get(), in.buffer.data(), nullptr, nullptr);
    });
    if (row) row->clear();
}

std::unique_ptr<Cursor> Statement::openCursor(Transaction& transaction, const std::vector<Value>& params) {
    Input& in = bind(transaction, params);
    Ref<IResultSet> rs(guarded([&] {
        Status st;
        return handle_->openCursor(&st, transaction.raw(), in.message.meta.get(), in.buffer.data(),
                                   output_.meta.get(), 0);
    }));
    // The cursor decodes its rows through this statement's output message and the given
    // transaction.
    std::unique_ptr<Cursor> cursor(new Cursor(*this, transaction, nullptr));
    cursor->rs_ = std::move(rs);
    return cursor;
}

// ---------------------------------------------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Statement& statement, Transaction& transaction, IResultSet* rs)
    : statement_(statement), transaction_(transaction), rs_(rs), buffer_(statement.output_.length, 0) {}

bool Cursor::fetch(std::vector<Value>& row) {
    if (!rs_) return false;
    int rc = guarded([&] {
        Status st;
        return rs_->fetchNext(&st, buffer_.data());
    });
    // Any result other than a row, including the end of data, returns false; so does a cursor that
    // is already closed.
    if (rc != IStatus::RESULT_OK) return false;
    statement_.decodeRow(transaction_, buffer_.data(), row);
    return true;
}

void Cursor::close() {
    guarded([&] {
        Status st;
        rs_.end([&](IResultSet* r) { r->close(&st); });
    });
}

void executeImmediate(Attachment& attachment, Transaction& transaction, const std::string& sql, unsigned dialect) {
    guarded([&] {
        Status st;
        // Takes no parameters and returns no rows; meant for DDL and other one-off statements.
        attachment.raw()->execute(&st, transaction.raw(), 0, sql.c_str(), dialect, nullptr, nullptr, nullptr, nullptr);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// RowWriter

RowWriter::RowWriter(Attachment& attachment, Transaction& transaction, const std::string& sql,
                     const std::vector<SlotType>& slots)
    : attachment_(attachment), transaction_(transaction) {
    guarded([&] {
        Status st;
        // Prepared without metadata prefetch, since the writer's message comes from its own slot
        // list and not from the statement's description.
        statement_.reset(attachment.raw()->prepare(&st, transaction.raw(), 0, sql.c_str(), 3, 0));
        // A fresh builder with one field per slot. A slot with sqlType 0 keeps whatever type the
        // blank builder starts with.
        Ref<IMetadataBuilder> b(master()->getMetadataBuilder(&st, static_cast<unsigned>(slots.size())));
        message_ = layOut(&st, b.get(), slots);
    });
    // Zeroed, so every NULL indicator starts as 0 (not NULL).
    buffer_.assign(message_.length, 0);
}

void RowWriter::setNull(std::size_t i, bool null) {
    const short flag = null ? -1 : 0;
    std::memcpy(buffer_.data() + message_.fields[i].nullOffset, &flag, sizeof flag);
}

// The blob is written at once in the writer's transaction, and its id is placed in the slot, which
// is then marked not NULL.
void RowWriter::setBlob(std::size_t i, const std::string& bytes) {
    ISC_QUAD id = guarded([&] {
        Status st;
        return writeBlob(&st, attachment_.raw(), transaction_.raw(), bytes);
    });
    std::memcpy(slot(i), &id, sizeof id);
    setNull(i, false);
}

// The buffer is sent as it stands and is not cleared afterwards, so each row must set or NULL
// every slot it changes.
void RowWriter::execute() {
    guarded([&] {
        Status st;
        statement_->execute(&st, transaction_.raw(), message_.meta.get(), buffer_.data(), nullptr, nullptr);
    });
}

}  // namespace db::fb
