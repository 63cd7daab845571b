#include "AppUpdate.h"
#include "TrustedURL.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TrustedURL, TheMakersHostsAreKeptInOnePlace)
{
    const TrustedURL::Hosts &hosts = TrustedURL::hosts();
    EXPECT_EQ(hosts.makers.size(), 3);
    EXPECT_TRUE(hosts.makers.contains(QStringLiteral("kestova.app")));
    for (const QString &domain : hosts.makers) {
        EXPECT_EQ(domain, domain.toLower());
        EXPECT_FALSE(domain.endsWith(u'.'));
        EXPECT_FALSE(hosts.objectStore.endsWith(domain)) << "the object store lies outside the maker's domains";
    }
}

// Each address as text, as the manifest or the configuration gives it.
TEST(TrustedURL, HostConfusionIsRefused)
{
    struct Case
    {
        const char *text;
        bool allowed;
        bool hop;
    };
    const Case cases[] = {
        {"https://kestova.app/version.json", true, true},
        {"https://updates.kestova.app/version.json", true, true},
        {"https://kestova.app./x", true, true},
        {"HTTPS://Downloads.KESTOVA.app/x", true, true},
        {"  https://kestova.com/x\n", true, true},
        {"https://kestova.app:8443/x", true, true},
        {"http://kestova.app/x", false, false},
        {"https://user@kestova.app/x", false, false},
        {"https://:secret@kestova.app/x", false, false},
        {"https://kestova.app@evil.example/x", false, false},
        {"https://evil.example\\@kestova.app/x", false, false},
        {"https://kestova.app.evil.example/x", false, false},
        {"https://evilkestova.app/x", false, false},
        {"https://kest\xD0\xBEva.app/x", false, false}, // a Cyrillic "o"
        {"https://xn--kestva-zqf.app/x", false, false},
        {"https://kestova%2eapp/x", false, false},
        {"https://kestova.app%2eevil.example/x", false, false},
        {"https://kestova.app\n.evil.example/x", false, false},
        {"https:kestova.app", false, false},
        {"https:///kestova.app", false, false},
        {"kestova.app/x", false, false},
        {"https://./x", false, false},
        {"", false, false},
        // The object store: only below its domain, never with a trailing dot.
        {"https://acct.r2.cloudflarestorage.com/k.tar.zst", false, true},
        {"https://r2.cloudflarestorage.com/k.tar.zst", false, false},
        {"https://acct.r2.cloudflarestorage.com./k.tar.zst", false, false},
        {"http://acct.r2.cloudflarestorage.com/k.tar.zst", false, false},
        {"https://u@acct.r2.cloudflarestorage.com/k", false, false},
        {"https://evilr2.cloudflarestorage.com/k", false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<QUrl> allowed = TrustedURL::allowed(text);
        EXPECT_EQ(allowed.has_value(), c.allowed);
        const QUrl parsed(text.trimmed(), QUrl::StrictMode);
        EXPECT_EQ(TrustedURL::isAllowed(parsed), c.allowed);
        EXPECT_EQ(AppUpdate::isTrustedDownloadHop(parsed), c.hop);
        const AppUpdate::Release release{.version = QStringLiteral("1"), .url = text};
        EXPECT_EQ(AppUpdate::installableURL(release).has_value(), c.allowed);
    }
}

TEST(TrustedURL, HostsGivenByTheCaller)
{
    const TrustedURL::Hosts local{.makers = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")},
                                  .objectStore = QString()};
    EXPECT_TRUE(TrustedURL::allowed(QStringLiteral("https://127.0.0.1:4433/v.json"), local));
    EXPECT_TRUE(TrustedURL::allowed(QStringLiteral("https://localhost:4433/v.json"), local));
    EXPECT_FALSE(TrustedURL::allowed(QStringLiteral("https://127.0.0.2:4433/v.json"), local));
    EXPECT_FALSE(TrustedURL::allowed(QStringLiteral("https://kestova.app/v.json"), local));
    EXPECT_FALSE(AppUpdate::isTrustedDownloadHop(QUrl(QStringLiteral("https://x.example/")), local))
        << "no object store: nothing but the listed hosts";
    EXPECT_FALSE(TrustedURL::allowed(QStringLiteral("https://kestova.app/"), {.makers = {}, .objectStore = {}}));
}

} // namespace
