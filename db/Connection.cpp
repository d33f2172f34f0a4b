/*
 * Implements the connection and transaction lifecycle over the fb layer. open attaches to the
 * resolved file with the stored parameter lines. shutdown, shared by close and abandon, closes the
 * datasets, drops the statement cache, ends every registered transaction by commit or rollback,
 * then detaches. Transactions start lazily through handle(), and each engine failure leaves
 * through placeError carrying a Turkish sentence that names the database.
 */
#include "db/Connection.h"

#include "db/Codepage.h"
#include "db/Dataset.h"
#include "db/FileSystem.h"

namespace db {

namespace {

// Checks only the shape of each sequence (lead byte, then continuation bytes) to decide whether
// engine text is already UTF-8 or still Windows-1254. For example C3 BC passes as one two-byte
// character, while a lone FC gives length 0, so the whole detail is converted from 1254.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += len;
    }
    return true;
}

}  // namespace

// The engine quotes values in the connection's character set (Windows-1254); the sentence is UTF-8 already.
PlacedError::PlacedError(const std::string& sentence, const std::string& detail, int sqlcode)
    : fb::Error(sentence + "\r\n" + (validUtf8(detail) ? detail : codepage::toUtf8(detail)), sqlcode) {}

std::string Connection::shownName() const { return DatabaseName.empty() ? name_ : fsys::resolve(DatabaseName); }

// Emptying the list keeps shutdown from calling close on those destroyed datasets. shutdown then
// commits, and any error is swallowed because a destructor must not throw.
Connection::~Connection() {
    // The datasets are members declared after their connection and are already gone.
    datasets_.clear();
    try {
        shutdown(true);
    } catch (...) {
        // The program is ending; nothing can be reported any more.
    }
}

void Connection::open() {
    // A second open on an attached connection does nothing.
    if (attachment_) return;
    fb::AttachOptions options;
    options.params = Params;
    try {
        attachment_ = fb::Attachment::open(fsys::resolve(DatabaseName), options);
    } catch (const fb::Error&) {
        placeError([&] { return shownName() + " veritabanı açılamadı."; });
    }
}

void Connection::close() { shutdown(true); }

void Connection::abandon() { shutdown(false); }

void Connection::shutdown(bool commit) {
    for (Dataset* ds : datasets_) ds->close();
    statements_.clear();
    ages_.clear();
    // With no attachment there is nothing to commit or roll back, so the transaction handles are
    // only released.
    if (!attachment_) {
        for (Transaction* tr : transactions_) tr->drop();
        return;
    }
    // Only the first failure is kept. A transaction that fails to end is dropped and the loop goes
    // on, so every transaction and the detach are still attempted.
    std::exception_ptr failure;
    for (Transaction* tr : transactions_) {
        if (!tr->active()) {
            tr->drop();
            continue;
        }
        try {
            if (commit) tr->commit();
            else tr->rollback();
        } catch (...) {
            if (!failure) failure = std::current_exception();
            tr->drop();
        }
    }
    try {
        try {
            attachment_->detach();
        } catch (const fb::Error&) {
            placeError([&] { return shownName() + " veritabanı kapatılamadı."; });
        }
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // The attachment is released even when detach failed, so connected() is false afterwards. The
    // kept error is rethrown only then.
    attachment_.reset();
    if (failure) std::rethrow_exception(failure);
}

fb::Attachment& Connection::attachment() {
    if (!attachment_)
        throw PlacedError(shownName() + " veritabanına bağlanılmadan okunmak ya da yazılmak istendi.",
                          "Database " + name_ + " is not connected");
    return *attachment_;
}

std::shared_ptr<fb::Statement> Connection::prepare(const std::string& sql, Transaction& transaction) {
    // A hit moves its text to the front of ages_. On a miss the statement is prepared, which
    // starts the transaction when it is idle, and past 128 entries the least recently used text is
    // evicted. An evicted statement lives on in any holder's shared_ptr.
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        ages_.splice(ages_.begin(), ages_, it->second.age);
        return it->second.statement;
    }
    auto stmt = std::make_shared<fb::Statement>(attachment(), transaction.handle(), sql);
    ages_.push_front(sql);
    statements_.emplace(sql, Cached{stmt, ages_.begin()});
    if (statements_.size() > kStatementCacheSize) {
        statements_.erase(ages_.back());
        ages_.pop_back();
    }
    return stmt;
}

void Transaction::start() {
    if (active())
        throw PlacedError(connection_.shownName() + " veritabanında işlem zaten başlatılmış.",
                          "Transaction " + name_ + " is already active");
    try {
        handle_ = std::make_unique<fb::Transaction>(connection_.attachment());
    } catch (const fb::Error&) {
        placeError([&] { return connection_.shownName() + " veritabanında işlem başlatılamadı."; });
    }
}

void Transaction::commit() {
    if (!active())
        throw PlacedError(connection_.shownName() + " veritabanında kaydedilecek işlem yok.",
                          "Transaction " + name_ + " is not active");
    try {
        handle_->commit();
    } catch (const fb::Error&) {
        placeError([&] { return connection_.shownName() + " veritabanına yazılanlar kaydedilemedi."; });
    }
    // Reached only when the commit succeeded; after a failure placeError throws first and the
    // handle stays.
    handle_.reset();
}

void Transaction::commitRetaining() {
    if (!active())
        throw PlacedError(connection_.shownName() + " veritabanında kaydedilecek işlem yok.",
                          "Transaction " + name_ + " is not active");
    try {
        // Commits while keeping the same handle, so the transaction remains active.
        handle_->commitRetaining();
    } catch (const fb::Error&) {
        placeError([&] { return connection_.shownName() + " veritabanına yazılanlar kaydedilemedi."; });
    }
}

void Transaction::rollback() {
    // Unlike commit, rolling back an idle transaction is not an error.
    if (!active()) return;
    try {
        handle_->rollback();
    } catch (const fb::Error&) {
        placeError([&] { return connection_.shownName() + " veritabanında yarım kalan işlem geri alınamadı."; });
    }
    handle_.reset();
}

fb::Transaction& Transaction::handle() {
    if (!active()) start();
    return *handle_;
}

}  // namespace db
