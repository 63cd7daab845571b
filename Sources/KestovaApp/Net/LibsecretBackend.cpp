#include "Net/LibsecretBackend.h"

#include <QLoggingCategory>

#include <libsecret/secret.h>

#include <memory>

Q_LOGGING_CATEGORY(lcSecrets, "kestova.secrets")

namespace {

// Items are found by their two attributes alone, whatever schema name an
// older writer gave them.
const SecretSchema schema = {
    "com.veltrano.kestovacontent.Secret",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct RetrievableListFree
{
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};

// Owns the GError a libsecret call may set.
class ErrorSlot
{
public:
    GError **out() { return &m_raw; }
    bool failed(const char *what)
    {
        std::unique_ptr<GError, ErrorFree> error(m_raw);
        m_raw = nullptr;
        if (!error)
            return false;
        // The message names the operation and the bus failure, never a secret.
        qCWarning(lcSecrets, "%s: %s", what, error->message);
        return true;
    }
    ~ErrorSlot()
    {
        if (m_raw)
            g_error_free(m_raw);
    }

private:
    GError *m_raw = nullptr;
};

} // namespace

LibsecretBackend::LibsecretBackend(const QString &service) : m_service(service.toUtf8()) {}

LibsecretBackend &LibsecretBackend::shared()
{
    static LibsecretBackend backend(QStringLiteral("com.veltrano.kestovacontent"));
    return backend;
}

SecretBackend::ReadResult LibsecretBackend::read(const QString &account)
{
    ErrorSlot error;
    const QByteArray accountName = account.toUtf8();
    std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
        &schema, nullptr, error.out(), "service", m_service.constData(), "account", accountName.constData(), nullptr));
    if (error.failed("lookup"))
        return ReadResult{.status = ReadStatus::Error, .data = {}};
    if (!value) {
        // A locked collection whose unlock prompt failed or was dismissed
        // also answers with nothing and no error. Only an item that is not
        // there at all (locked or not) is "not found"; anything else would
        // let the next write replace a vault we could not read.
        ErrorSlot searchError;
        std::unique_ptr<GList, RetrievableListFree> items(
            secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, searchError.out(), "service",
                                        m_service.constData(), "account", accountName.constData(), nullptr));
        if (searchError.failed("search") || items) {
            if (items)
                qCWarning(lcSecrets, "lookup: the item is there but locked");
            return ReadResult{.status = ReadStatus::Error, .data = {}};
        }
        return ReadResult{.status = ReadStatus::NotFound, .data = {}};
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return ReadResult{.status = ReadStatus::Found, .data = QByteArray(bytes, static_cast<qsizetype>(length))};
}

bool LibsecretBackend::exists(const QString &account)
{
    ErrorSlot error;
    const QByteArray accountName = account.toUtf8();
    std::unique_ptr<GList, RetrievableListFree> items(
        secret_password_search_sync(&schema, SECRET_SEARCH_NONE, nullptr, error.out(), "service", m_service.constData(),
                                    "account", accountName.constData(), nullptr));
    return !error.failed("search") && items;
}

std::optional<QStringList> LibsecretBackend::accounts()
{
    ErrorSlot error;
    std::unique_ptr<GList, RetrievableListFree> items(secret_password_search_sync(
        &schema, SECRET_SEARCH_ALL, nullptr, error.out(), "service", m_service.constData(), nullptr));
    if (error.failed("search"))
        return std::nullopt;
    QStringList names;
    for (GList *node = items.get(); node; node = node->next) {
        std::unique_ptr<GHashTable, HashTableUnref> attributes(
            secret_retrievable_get_attributes(SECRET_RETRIEVABLE(node->data)));
        const auto *account = static_cast<const char *>(g_hash_table_lookup(attributes.get(), "account"));
        if (account)
            names.append(QString::fromUtf8(account));
    }
    return names;
}

bool LibsecretBackend::write(const QString &account, const QByteArray &data)
{
    ErrorSlot error;
    const QByteArray accountName = account.toUtf8();
    const QByteArray label = QByteArrayLiteral("Kestova ") + accountName;
    std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(data.constData(), data.size(), "text/plain"));
    const gboolean stored = secret_password_store_binary_sync(
        &schema, SECRET_COLLECTION_DEFAULT, label.constData(), value.get(), nullptr, error.out(), "service",
        m_service.constData(), "account", accountName.constData(), nullptr);
    return !error.failed("store") && stored;
}

bool LibsecretBackend::remove(const QString &account)
{
    ErrorSlot error;
    const QByteArray accountName = account.toUtf8();
    secret_password_clear_sync(&schema, nullptr, error.out(), "service", m_service.constData(), "account",
                               accountName.constData(), nullptr);
    return !error.failed("clear");
}
