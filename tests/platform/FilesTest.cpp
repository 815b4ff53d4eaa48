// The file layer: DOS masks, names found ignoring case, listings, and saves
// that either replace a file whole or leave it as it was.
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// One row of the mask table: matches is what files::MatchesMask must return for this mask and
// name.
struct MaskCase {
  const char* mask;
  const char* name;
  bool matches;
};

const MaskCase kMaskCases[] = {
    // "?" stands for one character or for nothing at the end: names of 0 to 5 characters.
    {"?????.STR", ".STR", true},
    {"?????.STR", "A.STR", true},
    {"?????.STR", "AB.STR", true},
    {"?????.STR", "ABCD.STR", true},
    {"?????.STR", "ABCDE.STR", true},
    {"?????.STR", "ABCDEF.STR", false},
    // Case is ignored in the name and in the extension.
    {"?????.STR", "deflt.str", true},
    {"?????.STR", "Deflt.Str", true},
    {"?????.1gr", "GUY.1GR", true},
    // The extension is matched whole.
    {"?????.STR", "ABC.ST", false},
    {"?????.STR", "ABC.STRX", false},
    {"?????.STR", "ABC", false},
    {"?????.STR", "ABC.STR.BAK", false},
    // "?" may match nothing only once the name has ended.
    {"a?c.txt", "abc.txt", true},
    {"a?c.txt", "ac.txt", false},
    // "*" takes the rest of its part; mask letters after it do not count.
    {"*.SLD", "LONGNAME.sld", true},
    {"*.SLD", "X.SLD", true},
    {"*.SLD", "X.SLDX", false},
    {"*.SLD", "SLD", false},
    {"AB*XY.TXT", "ABCDE.TXT", true},
    {"AB*XY.TXT", "ACDE.TXT", false},
    {"ima.*", "IMA.1", true},
    {"ima.*", "ima.999", true},
    {"ima.*", "IMA.BAK", true},
    {"ima.*", "IMA", true},
    {"ima.*", "IMAGE.1", false},
    {"ima.*", "IM.1", false},
    // "*.*" matches everything; a mask without a dot only names without an extension.
    {"*.*", "README", true},
    {"*.*", "a.b", true},
    {"*", "README", true},
    {"*", "a.txt", false},
    {"?", "a", true},
    {"?", "ab", false},
};

TEST(MatchesMaskTest, FollowsTheDosWildcardRule) {
  for (const MaskCase& c : kMaskCases) {
    // EXPECT rather than ASSERT lets the loop go on after a wrong row, so one run reports each
    // failing mask and name pair.
    EXPECT_EQ(files::MatchesMask(c.mask, c.name), c.matches) << "mask " << c.mask << ", name " << c.name;
  }
}

class FilesTest : public ::testing::Test {
 protected:
  // Binary mode keeps CR, LF and other control bytes exactly as given. Opening truncates, so a
  // second Write of the same name starts the file afresh. A failed open goes unreported, so a
  // directory in the name must be made first.
  void Write(const fs::path& name, std::string_view content) const {
    std::ofstream out(workspace.Path() / name, std::ios::binary);
    out << content;
  }
  // Reads byte for byte. A missing file gives an empty string, so comparing with a non-empty text
  // also proves that the file is there.
  std::string Content(const fs::path& name) const {
    std::ifstream in(workspace.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every entry, hidden ones included, so that a stray temporary file shows.
  Names Entries(const fs::path& directory = ".") const {
    Names names;
    for (const auto& entry : fs::directory_iterator(workspace.Path() / directory)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order. Sorting by bytes puts capitals first, so expected
    // lists read "Ima.4", "iMA.4", "ima.2".
    std::sort(names.begin(), names.end());
    return names;
  }

  // The tests mix paths below workspace.Path() with bare relative names, so they hold only while
  // the workspace is the current directory. GoogleTest builds a new fixture for each test, which
  // gives each one its own workspace.
  testing::TempWorkspace workspace;
};

TEST_F(FilesTest, ListingHoldsOnlyVisibleOrdinaryFilesThatMatch) {
  Write("DEFLT.STR", "d");
  Write("abc.str", "a");
  Write("TOOLONG.STR", "t");
  Write(".hid.STR", "h");
  Write("OTHER.SLD", "o");
  fs::create_directory("DIR.STR");
  // A link is judged by what it points to: the one to a directory and the dangling one must be
  // left out, the one to DEFLT.STR must be listed under the link's own name.
  fs::create_directory_symlink("DIR.STR", "LNK.STR");
  fs::create_symlink("DEFLT.STR", "FLK.STR");
  fs::create_symlink("nowhere", "DNG.STR");

  const auto names = files::ListMatching("?????.STR");
  ASSERT_TRUE(names.has_value()) << names.error().Message();
  // "abc.str" comes first because the order ignores case; plain byte order would put it last.
  EXPECT_EQ(*names, (Names{"abc.str", "DEFLT.STR", "FLK.STR"}));
}

TEST_F(FilesTest, ListingIsInNameOrderIgnoringCase) {
  for (const char* name : {"b.SLD", "C.sld", "A.SLD", "a.sld"}) Write(name, "x");
  const auto names = files::ListMatching("*.SLD");
  ASSERT_TRUE(names.has_value());
  // "A.SLD" and "a.sld" are equal when case is ignored, so the expected order also fixes the tie:
  // the capital spelling, lower in byte order, goes first. Both can exist only on a file system
  // that tells case apart.
  EXPECT_EQ(*names, (Names{"A.SLD", "a.sld", "b.SLD", "C.sld"}));
}

TEST_F(FilesTest, ListingSearchesADirectoryFoundIgnoringCase) {
  fs::create_directory("Images");
  for (const char* name : {"IMA.1", "ima.2", "IMA.BAK", "other.1", "IMAGE.3"}) Write(fs::path("Images") / name, "x");
  const auto names = files::ListMatching("images/ima.*");
  ASSERT_TRUE(names.has_value()) << names.error().Message();
  // The names come back without the directory, although the mask named one. IMAGE.3 is out because
  // "ima" has to be the whole part before the dot.
  EXPECT_EQ(*names, (Names{"IMA.1", "ima.2", "IMA.BAK"}));
}

TEST_F(FilesTest, ListingOfAMissingDirectoryIsAnError) {
  const auto names = files::ListMatching("images/ima.*");
  ASSERT_FALSE(names.has_value());
  // A missing directory is an error, while a directory without a match gives an empty list and
  // success, so a caller can tell the two apart.
  EXPECT_EQ(names.error().code, ENOENT);
  EXPECT_NE(names.error().Message().find("images"), std::string::npos);
}

TEST_F(FilesTest, ListingWithNoMatchIsEmpty) {
  Write("DEFLT.STR", "d");
  const auto names = files::ListMatching("?????.IDF");
  ASSERT_TRUE(names.has_value());
  EXPECT_TRUE(names->empty());
}

TEST_F(FilesTest, FindsEveryComponentIgnoringCase) {
  Write("DEFLT.STR", "d");
  fs::create_directory("Images");
  Write("Images/IMA.1", "1");

  EXPECT_EQ(files::FindIgnoringCase("deflt.STR"), fs::path("DEFLT.STR"));
  EXPECT_EQ(files::FindIgnoringCase("images/ima.1"), fs::path("Images/IMA.1"));
  // The leading "." stays in the result. Paths compare component by component, so the doubled
  // slash makes no difference to this check.
  EXPECT_EQ(files::FindIgnoringCase("./IMAGES//Ima.1"), fs::path("./Images/IMA.1"));
  EXPECT_EQ(files::FindIgnoringCase("missing.STR"), std::nullopt);
  EXPECT_EQ(files::FindIgnoringCase("images/ima.2"), std::nullopt);
  EXPECT_EQ(files::FindIgnoringCase(""), std::nullopt);
}

TEST_F(FilesTest, FindPrefersTheExactSpelling) {
  Write("abc.str", "lower");
  Write("ABC.STR", "upper");
  Write("Abc.Str", "mixed");
  EXPECT_EQ(files::FindIgnoringCase("ABC.STR"), fs::path("ABC.STR"));
  EXPECT_EQ(files::FindIgnoringCase("abc.str"), fs::path("abc.str"));
  // No exact spelling: the first in byte order, the same on every run.
  EXPECT_EQ(files::FindIgnoringCase("aBC.sTR"), fs::path("ABC.STR"));
}

TEST_F(FilesTest, FindSkipsDirectoriesNamedLikeTheFile) {
  fs::create_directory("DIR.STR");
  EXPECT_EQ(files::FindIgnoringCase("dir.str"), std::nullopt);
  Write("dir.STR", "file");
  // The directory DIR.STR now has exactly the spelling asked for, yet the file in another case is
  // the answer: being a directory rules an entry out before its spelling counts.
  EXPECT_EQ(files::FindIgnoringCase("DIR.STR"), fs::path("dir.STR"));
}

TEST_F(FilesTest, ReadsTheWholeFileFoundIgnoringCase) {
  // The length has to be given: 5 + 2 + 6 + 1 + 5 = 19 bytes. Built from the literal alone, the
  // string would end at the zero byte after 13, and the test would no longer show that reading
  // passes over it.
  const std::string content("first\r\nsecond\0third", 19);
  Write("BASE.SLD", content);
  const auto bytes = files::ReadWhole("base.sld");
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

TEST_F(FilesTest, ReadingAMissingFileIsAnError) {
  const auto bytes = files::ReadWhole("none.SLD");
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().code, ENOENT);
  EXPECT_NE(bytes.error().Message().find("none.SLD"), std::string::npos);
}

TEST_F(FilesTest, WriteCreatesTheFileUnderTheGivenSpellingAndLeavesNoTemporary) {
  ASSERT_TRUE(files::WriteAtomically("New.SLD", "content"));
  EXPECT_EQ(Entries(), (Names{"New.SLD"}));
  EXPECT_EQ(Content("New.SLD"), "content");
}

TEST_F(FilesTest, WriteReplacesTheOldContentWhole) {
  // The old text is longer than the new one, so writing over it in place without truncating would
  // leave its tail behind and fail the content check.
  Write("BASE.SLD", "a much longer old content");
  ASSERT_TRUE(files::WriteAtomically("BASE.SLD", "new"));
  EXPECT_EQ(Entries(), (Names{"BASE.SLD"}));
  EXPECT_EQ(Content("BASE.SLD"), "new");
}

TEST_F(FilesTest, WriteReplacesAFileSpelledInAnotherCaseUnderItsOwnSpelling) {
  fs::create_directory("images");
  Write("images/ima.1", "old");
  // Directory and file are both spelled differently from what is on disk. The listings that follow
  // show that neither a second directory nor a second file appeared beside the old ones.
  ASSERT_TRUE(files::WriteAtomically("IMAGES/IMA.1", "new"));
  EXPECT_EQ(Entries(), (Names{"images"}));
  EXPECT_EQ(Entries("images"), (Names{"ima.1"}));
  EXPECT_EQ(Content("images/ima.1"), "new");
}

TEST_F(FilesTest, WriteKeepsThePermissionsOfTheReplacedFile) {
  Write("BASE.SLD", "old");
  // These bits are 0640, which is neither the 0600 usual for temporary files nor the 0644 that a
  // umask of 022 gives, so a new file would not have them by chance.
  fs::permissions("BASE.SLD", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(files::WriteAtomically("BASE.SLD", "new"));
  EXPECT_EQ(fs::status("BASE.SLD").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FilesTest, AnOutputReplacesOnlyARegularFile) {
  Write("Table.CSV", "old");
  ASSERT_TRUE(files::WriteOutput("table.csv", "new"));
  EXPECT_EQ(Content("Table.CSV"), "new");
  // Nobody reads from this pipe, so an ordinary blocking open for writing would hang the test
  // instead of failing it. The refusal has to come without such an open.
  ASSERT_EQ(::mkfifo("pipe.csv", 0600), 0);
  fs::create_directory("dir.csv");
  fs::create_symlink("Table.CSV", "link.csv");
  // "PIPE.csv" shows that the name is looked up ignoring case before its type is judged.
  // "link.csv" points to a regular file and is refused all the same, so the link itself is judged
  // and not its target.
  for (const char* name : {"pipe.csv", "PIPE.csv", "dir.csv", "link.csv"}) {
    const auto refused = files::WriteOutput(name, "x");
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().code, EINVAL) << name;
    EXPECT_NE(refused.error().Message().find("not a regular file"), std::string::npos) << name;
  }
  // After the refusals each object must still be what it was. fs::status follows links, so the
  // link needs its own check with is_symlink.
  EXPECT_EQ(fs::status("pipe.csv").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink("link.csv"));
  EXPECT_EQ(Content("Table.CSV"), "new");
  EXPECT_EQ(Entries(), (Names{"Table.CSV", "dir.csv", "link.csv", "pipe.csv"}));
}

TEST_F(FilesTest, WriteIntoAMissingDirectoryFailsAndCreatesNothing) {
  const auto error = files::WriteAtomically("images/IMA.1", "x");
  // The result is true on success, so a false "error" means that the write failed and error() may
  // be read.
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, ENOENT);
  EXPECT_NE(error.error().Message().find("images/IMA.1"), std::string::npos);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FilesTest, WriteNewCreatesAFileButNeverReplacesAnything) {
  fs::create_directory("images");
  // The last argument is the length of the content in bytes, here 3 for "new" and below 1 for "x".
  ASSERT_TRUE(files::WriteNew("images/IMA.1", "new", 3));
  EXPECT_EQ(Content("images/IMA.1"), "new");
  Write("images/ima.2", "old");
  fs::create_directory("images/IMA.3");
  // Three ways to be taken: the same spelling, a file in another case (ima.2), and a directory
  // reached through a directory name in another case.
  for (const char* name : {"images/IMA.1", "images/IMA.2", "IMAGES/IMA.3"}) {
    const auto error = files::WriteNew(name, "x", 1);
    ASSERT_FALSE(error) << name;
    EXPECT_EQ(error.error().code, EEXIST) << name;
    // The message carries the name as the caller wrote it, not the spelling found on disk.
    EXPECT_NE(error.error().Message().find(name), std::string::npos) << error.error().Message();
  }
  EXPECT_EQ(Content("images/IMA.1"), "new");
  EXPECT_EQ(Content("images/ima.2"), "old");
  EXPECT_EQ(Entries("images"), (Names{"IMA.1", "IMA.3", "ima.2"}));  // no temporary left
}

// A run of writes lists its directory once and keeps the listing: the
// spellings there before the run are found, and so are the run's own files.
TEST_F(FilesTest, ARunOfWritesFindsNamesIgnoringCaseAsSingleWritesDo) {
  for (const files::Durability durability :
       {files::Durability::kEveryWrite, files::Durability::kNamesAtSync, files::Durability::kAllAtSync}) {
    // Each durability runs the same steps from the same start. Files left from the round before
    // would make the first WriteNew fail with EEXIST.
    fs::remove_all("images");
    fs::create_directory("images");
    Write("images/ima.2", "old");
    Write("images/iMA.4", "old b");
    // Written after iMA.4, so the order of creation cannot be what makes it win: "I" has a lower
    // code than "i".
    Write("images/Ima.4", "old a");  // the first spelling in byte order wins
    fs::create_directory("images/ima.3");
    files::Directory run("IMAGES", durability);
    ASSERT_TRUE(run.WriteNew("IMA.1", "one", 3));
    // In turn: the run's own new file, the same file in another case, a file from before the run
    // (ima.2), and a directory (ima.3).
    for (const char* name : {"IMA.1", "ima.1", "IMA.2", "IMA.3"}) {
      const auto error = run.WriteNew(name, "x", 1);
      ASSERT_FALSE(error) << name;
      EXPECT_EQ(error.error().code, EEXIST) << name;
      EXPECT_NE(error.error().Message().find(std::string("IMAGES/") + name), std::string::npos) << error.error().Message();
    }
    ASSERT_TRUE(run.WriteAtomically("IMA.4", "new", 3));
    ASSERT_TRUE(run.WriteAtomically("ima.5", "five", 4));
    ASSERT_TRUE(run.WriteAtomically("IMA.5", "5", 1));  // replaces the run's own file under its spelling
    // The directory is inspected only after Sync, so the same expectations can serve all three
    // durabilities without asking what is visible earlier.
    EXPECT_TRUE(run.Sync());
    EXPECT_EQ(Entries("images"), (Names{"IMA.1", "Ima.4", "iMA.4", "ima.2", "ima.3", "ima.5"}));
    EXPECT_EQ(Content("images/IMA.1"), "one");
    EXPECT_EQ(Content("images/Ima.4"), "new");
    EXPECT_EQ(Content("images/iMA.4"), "old b");
    EXPECT_EQ(Content("images/ima.5"), "5");
    // A run writes into its one directory, so a name with a slash is refused as EINVAL; a plain
    // attempt to open it would give ENOENT, as there is no "sub". The call also shows that the run
    // still answers after Sync.
    const auto bad = run.WriteNew("sub/IMA.6", "x", 1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, EINVAL);
  }
}

TEST_F(FilesTest, ARunIntoAMissingDirectoryFailsUntilTheDirectoryIsMade) {
  // Building a run for a missing directory reports nothing; the first write does.
  files::Directory run("out", files::Durability::kAllAtSync);
  const auto error = run.WriteAtomically("IMA001.png", "x", 1);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, ENOENT);
  EXPECT_NE(error.error().Message().find("out/IMA001.png"), std::string::npos);
  EXPECT_TRUE(run.Sync());  // nothing to sync
  // The same run object must find the directory now, in another case too, so an earlier failed
  // lookup must not be remembered as final.
  fs::create_directory("OUT");
  ASSERT_TRUE(run.WriteAtomically("IMA001.png", "x", 1));
  EXPECT_TRUE(run.Sync());
  EXPECT_EQ(Entries("OUT"), (Names{"IMA001.png"}));
}

TEST_F(FilesTest, WriteOverADirectoryFailsAndRemovesItsTemporary) {
  fs::create_directory("BASE.SLD");
  const auto error = files::WriteAtomically("BASE.SLD", "x");
  ASSERT_FALSE(error);
  // The test asks only for some error code and does not fix which one; what counts is that the
  // directory stays and no temporary remains beside it.
  EXPECT_NE(error.error().code, 0);
  EXPECT_EQ(Entries(), (Names{"BASE.SLD"}));
  EXPECT_TRUE(fs::is_directory("BASE.SLD"));
}

// A full disk, even for root: the file size limit makes write() fail with EFBIG.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it makes write()
  // return an error instead, so it has to be done before the limit is lowered.
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    // Only the soft limit goes down. The hard limit keeps its value, so the destructor can raise
    // the soft one again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is restored before the signal handler. In the other order an oversized write in
    // between could end the process.
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the limit and the handler when it died, while the first object was still
  // meant to hold them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*old_handler_)(int);
  rlimit old_limit_{};
};

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndRemovesItsTemporary) {
  Write("BASE.SLD", "old content");
  const std::string big(100000, 'n');
  Expected<void, files::FileError> error;
  {
    // The limit covers the whole process, test output written to files included, so the block ends
    // before the assertions. The result is declared outside the block to outlive it.
    const FileSizeLimit limit(1000);
    error = files::WriteAtomically("BASE.SLD", big);
  }
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, EFBIG);
  EXPECT_EQ(Content("BASE.SLD"), "old content");
  EXPECT_EQ(Entries(), (Names{"BASE.SLD"}));
}

TEST_F(FilesTest, WriteIntoAReadOnlyDirectoryKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  fs::create_directory("locked");
  Write("locked/BASE.SLD", "old");
  // Read and execute let the directory be listed and entered, but creating or renaming an entry in
  // it needs the missing write permission.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  const auto error = files::WriteAtomically("locked/BASE.SLD", "new");
  // Write permission comes back before the assertions, because a failing ASSERT leaves the test at
  // once and the entries of a locked directory could not be deleted afterwards.
  fs::permissions("locked", fs::perms::owner_all);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, EACCES);
  EXPECT_EQ(Content("locked/BASE.SLD"), "old");
  EXPECT_EQ(Entries("locked"), (Names{"BASE.SLD"}));
}

TEST_F(FilesTest, RemoveDeletesTheFileFoundIgnoringCase) {
  Write("NONE.IMA", "x");
  EXPECT_TRUE(files::Remove("none.ima"));
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(files::Remove("none.ima"));
}

TEST_F(FilesTest, RemoveLeavesDirectories) {
  fs::create_directory("none.ima");
  EXPECT_FALSE(files::Remove("none.ima"));
  EXPECT_TRUE(fs::is_directory("none.ima"));
}

TEST_F(FilesTest, MakeDirectoryCreatesItUnderTheGivenSpelling) {
  // With the trailing slash the last component of the path is empty, so the name to create has to
  // be taken from the one before it.
  ASSERT_TRUE(files::MakeDirectory("images/"));
  EXPECT_EQ(Entries(), (Names{"images"}));
  EXPECT_TRUE(fs::is_directory("images"));
}

TEST_F(FilesTest, MakeDirectorySucceedsWhenItExistsInAnyCase) {
  fs::create_directory("IMAGES");
  EXPECT_TRUE(files::MakeDirectory("images"));
  EXPECT_EQ(Entries(), (Names{"IMAGES"}));
}

TEST_F(FilesTest, MakeDirectoryFailsWithoutParentOrOverAFile) {
  // Just one level is made: the missing parent "a" is an error and is not created on the way.
  const auto no_parent = files::MakeDirectory("a/b");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().code, ENOENT);

  Write("images", "not a directory");
  const auto over_file = files::MakeDirectory("images");
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error().code, EEXIST);
}

TEST_F(FilesTest, AppendCreatesTheFileWithItsHeaderAndThenOnlyAddsRecords) {
  ASSERT_TRUE(files::AppendRecord("log.csv", "a,1\r\n", "h\r\n"));
  // The header is passed with every call, but it goes in only when the file has no content yet, so
  // it appears once.
  ASSERT_TRUE(files::AppendRecord("log.csv", "b,2\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), "h\r\na,1\r\nb,2\r\n");
  EXPECT_EQ(Entries(), (Names{"log.csv"}));
}

// The record is in the file and the lock given back before the sync: another
// writer takes the lock at once while the sync is still to do.
TEST_F(FilesTest, AppendWithoutSyncWritesAndUnlocksBeforeTheSync) {
  auto pending = files::AppendRecordUnsynced("log.csv", "a,1\r\n", "h\r\n");
  ASSERT_TRUE(pending);
  EXPECT_EQ(Content("log.csv"), "h\r\na,1\r\n");
  // The lock must be tried through a second open(). Such a lock belongs to the open file
  // description, so it conflicts even within one process; a classic F_SETLK lock would not, and
  // the check would prove nothing.
  const int other = ::open("log.csv", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // Zeroing the struct sets start and length to 0, which means the whole file, and l_pid to 0,
  // which this kind of lock requires. F_OFD_SETLK does not wait: it fails at once if another
  // description holds the lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0) << "still locked: " << std::strerror(errno);
  ::close(other);
  EXPECT_TRUE(pending->Complete());
  EXPECT_TRUE(pending->Complete());  // once done, nothing is left to do
  ASSERT_TRUE(files::AppendRecord("log.csv", "b,2\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), "h\r\na,1\r\nb,2\r\n");
}

TEST_F(FilesTest, AppendGoesToTheFileFoundIgnoringCase) {
  Write("LOG.CSV", "h\r\nold\r\n");
  ASSERT_TRUE(files::AppendRecord("log.csv", "new\r\n", "h\r\n"));
  EXPECT_EQ(Content("LOG.CSV"), "h\r\nold\r\nnew\r\n");
  EXPECT_EQ(Entries(), (Names{"LOG.CSV"}));
}

TEST_F(FilesTest, AppendGivesAnEmptyFileItsHeader) {
  Write("log.csv", "");  // created, then the process died before its first record
  ASSERT_TRUE(files::AppendRecord("log.csv", "a\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), "h\r\na\r\n");
}

// The caller's test decides what a piece after the last line end is; here a
// record has as many commas as the header.
TEST_F(FilesTest, AppendCutsOffOnlyAPieceTheFormatProvesCutShort) {
  // True means cut the piece off. With a first line "h,i,j", the piece "half,a" has 1 comma
  // against 2 and goes, while "w,h,o" has 2 and stays. Without a first line the piece is itself
  // the start of the file, and it counts as cut short if it is a beginning of the header, as "h,i"
  // is.
  const files::CutShortTest fewer_commas = [](const std::optional<std::string>& first_line, std::string_view piece) {
    const auto commas = [](std::string_view s) { return std::count(s.begin(), s.end(), ','); };
    return first_line ? commas(piece) < commas(*first_line) : std::string_view("h,i,j").starts_with(piece);
  };
  struct Case {
    const char* before;
    const char* after;
  };
  for (const Case c : {Case{"h,i,j\r\nw,h,o\r\nhalf,a", "h,i,j\r\nw,h,o\r\nn,e,w\r\n"},  // cut short: cut off
                       Case{"h,i,j\r\nw,h,o", "h,i,j\r\nw,h,o\r\nn,e,w\r\n"},         // whole: kept, given its line end
                       Case{"h,i,j\rw,h,o\r", "h,i,j\rw,h,o\rn,e,w\r\n"},               // CR-only lines stay whole
                       Case{"h,i,j\nw,h,o\n", "h,i,j\nw,h,o\nn,e,w\r\n"},               // LF-only alike
                       Case{"h,i", "h,i,j\r\nn,e,w\r\n"}}) {                           // the header cut short
    Write("log.csv", c.before);
    ASSERT_TRUE(files::AppendRecord("log.csv", "n,e,w\r\n", "h,i,j\r\n", fewer_commas)) << c.before;
    EXPECT_EQ(Content("log.csv"), c.after) << c.before;
  }
  // "half" has no comma, so the test above would have cut it. Here it stays and gets a line end,
  // so that the new record begins on its own line.
  Write("log.csv", "h,i,j\r\nhalf");  // without a test nothing is ever cut
  ASSERT_TRUE(files::AppendRecord("log.csv", "n,e,w\r\n", "h,i,j\r\n"));
  EXPECT_EQ(Content("log.csv"), "h,i,j\r\nhalf\r\nn,e,w\r\n");
}

TEST_F(FilesTest, AppendRefusesALinkADeviceOrAPipe) {
  Write("target.txt", "precious\n");
  fs::create_symlink("target.txt", "log.csv");
  const auto through_link = files::AppendRecord("log.csv", "a\r\n", "h\r\n");
  ASSERT_FALSE(through_link);
  EXPECT_NE(through_link.error().Message().find("symbolic link"), std::string::npos) << through_link.error().Message();
  EXPECT_EQ(Content("target.txt"), "precious\n");
  // This removes the link, not its target, and frees the name for the pipe.
  fs::remove("log.csv");
  ASSERT_EQ(::mkfifo("log.csv", 0600), 0);
  const auto into_pipe = files::AppendRecord("log.csv", "a\r\n", "h\r\n");
  ASSERT_FALSE(into_pipe);
  EXPECT_NE(into_pipe.error().Message().find("not a regular file"), std::string::npos) << into_pipe.error().Message();
}

TEST_F(FilesTest, AppendKeepsALongTailWithoutLineEndAndStartsANewLine) {
  // The file has no line end at all, so all 71,680 bytes are the piece after the last one. It must
  // be kept, and as the file is not empty no header is added.
  const std::string foreign(70 * 1024, 'x');  // no record of ours is this long
  Write("log.csv", foreign);
  ASSERT_TRUE(files::AppendRecord("log.csv", "next\r\n", "h\r\n"));
  EXPECT_EQ(Content("log.csv"), foreign + "\r\nnext\r\n");
}

TEST_F(FilesTest, AShortAppendLeavesNoPartOfTheRecord) {
  Write("log.csv", "h\r\nold\r\n");
  const std::string big(5000, 'r');
  Expected<void, files::FileError> appended;
  {
    // The file already holds 8 bytes, so up to 992 of the record's 5000 bytes can be stored before
    // the limit stops the write. Those have to be taken off again for the old content to match.
    const FileSizeLimit limit(1000);  // write() stores up to the limit, then stops short
    appended = files::AppendRecord("log.csv", big, "h\r\n");
  }
  ASSERT_FALSE(appended);
  EXPECT_NE(appended.error().code, 0);
  EXPECT_NE(appended.error().Message().find("log.csv"), std::string::npos);
  EXPECT_EQ(Content("log.csv"), "h\r\nold\r\n");
}

TEST_F(FilesTest, AppendToADirectoryOrIntoAMissingOneFails) {
  fs::create_directory("log.csv");
  EXPECT_FALSE(files::AppendRecord("log.csv", "a\r\n"));
  EXPECT_FALSE(files::AppendRecord("nowhere/log.csv", "a\r\n"));
  // Neither failed call may leave anything behind, neither a new file nor the directory "nowhere".
  EXPECT_EQ(Entries(), (Names{"log.csv"}));
}

TEST(FreeResourcesTest, DiskAndMemoryAreKnownOnLinux) {
  EXPECT_GT(files::FreeDiskBytes(), 0);
  EXPECT_GT(files::FreeMemoryBytes(), 0);
}

}  // namespace
}  // namespace kaze
