// The writer of one stored document: the order of its writes, the contents that give way to a
// newer one, waiting for the write handed over, a failing write, and what is pending at the end.

#include "storage/DocumentWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A store that records what it was given and can hold its first write until the test lets go.
class RecordingStore {
public:
    DocumentWriter::Store Get()
    {
        return [this](const std::string& text) {
            if (m_holdFirst.exchange(false)) {
                m_entered.set_value();
                m_release.get_future().wait();
            }
            std::lock_guard lock(m_mutex);
            m_texts.push_back(text);
            return text != "bad";
        };
    }
    void HoldFirstWrite() { m_holdFirst = true; }
    void WaitUntilHeld() { m_entered.get_future().wait(); }
    void Release() { m_release.set_value(); }
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::atomic<bool> m_holdFirst {false};
    std::promise<void> m_entered;
    std::promise<void> m_release;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

TEST(DocumentWriterTest, WritesInTheOrderAskedAndEndsWithTheNewest)
{
    RecordingStore store;
    DocumentWriter writer(store.Get());
    for (int i = 1; i <= 1000; ++i) {
        writer.Queue(std::to_string(i));
    }
    EXPECT_TRUE(writer.Wait());
    const std::vector<std::string> texts = store.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "1000");
    for (std::size_t i = 1; i < texts.size(); ++i) {
        EXPECT_LT(std::stoi(texts[i - 1]), std::stoi(texts[i])) << "an older content was written after a newer one";
    }
    EXPECT_EQ(writer.Stored(), texts.size());
}

TEST(DocumentWriterTest, ContentsHandedOverDuringAWriteAreWrittenOnceAsTheNewest)
{
    RecordingStore store;
    store.HoldFirstWrite();
    DocumentWriter writer(store.Get());
    writer.Queue("1");
    store.WaitUntilHeld();
    for (int i = 2; i <= 100; ++i) {
        writer.Queue(std::to_string(i));
    }
    store.Release();
    EXPECT_TRUE(writer.Wait());
    // 100 saves, two writes to the disk: the one under way and the newest.
    EXPECT_EQ(store.Texts(), (std::vector<std::string>{"1", "100"}));
    EXPECT_EQ(writer.Stored(), 2u);
}

TEST(DocumentWriterTest, AFailedWriteIsReportedUntilANewerOneIsStored)
{
    RecordingStore store;
    DocumentWriter writer(store.Get());
    EXPECT_TRUE(writer.Wait());  // nothing handed over, nothing failed
    writer.Queue("bad");
    EXPECT_FALSE(writer.Wait());
    EXPECT_FALSE(writer.Wait());
    EXPECT_EQ(writer.Stored(), 0u);
    writer.Queue("good");
    EXPECT_TRUE(writer.Wait());
    EXPECT_EQ(store.Texts(), (std::vector<std::string>{"bad", "good"}));
}

TEST(DocumentWriterTest, TheEndWaitsForThePendingWrite)
{
    RecordingStore store;
    store.HoldFirstWrite();
    std::thread releaser;
    {
        DocumentWriter writer(store.Get());
        writer.Queue("first");
        store.WaitUntilHeld();
        writer.Queue("last");
        releaser = std::thread([&store] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            store.Release();
        });
    }
    EXPECT_EQ(store.Texts(), (std::vector<std::string>{"first", "last"}));
    releaser.join();
}

}  // namespace
