#include "server/verify_pool.h"

#include <fcntl.h>
#include <iconv.h>
#include <linux/landlock.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "server/text.h"

namespace mikiwame::server {

namespace {

constexpr std::size_t kMaxRequest = 1u << 20;
constexpr std::size_t kMaxAnswer = 1u << 20;

nlohmann::json ToJson(const Verification& v) {
  const VerifiedGame& g = v.game;
  return {{"ok", v.ok},
          {"reason", v.reason},
          {"difficulty", g.difficulty},
          {"seed", g.seed},
          {"score", g.score},
          {"stage", g.stage},
          {"cleared", g.cleared},
          {"time_left", g.time_left},
          {"play_ms", g.play_ms},
          {"answer_ms", g.answer_ms},
          {"review", g.review},
          // Names are code page 932 bytes, not UTF-8: sent as numbers.
          {"name", std::vector<unsigned char>(g.name.begin(), g.name.end())},
          {"review_notes", g.review_notes},
          {"shown", EncodeBase64(g.shown)}};
}

Verification FromJson(const nlohmann::json& j) {
  Verification v;
  v.ok = j.at("ok").get<bool>();
  v.reason = j.at("reason").get<std::string>();
  VerifiedGame& g = v.game;
  g.difficulty = j.at("difficulty").get<int>();
  g.seed = j.at("seed").get<std::uint32_t>();
  g.score = j.at("score").get<std::int32_t>();
  g.stage = j.at("stage").get<int>();
  g.cleared = j.at("cleared").get<bool>();
  g.time_left = j.at("time_left").get<std::int32_t>();
  g.play_ms = j.at("play_ms").get<std::uint32_t>();
  g.answer_ms = j.at("answer_ms").get<std::vector<std::uint32_t>>();
  g.review = j.at("review").get<int>();
  auto name = j.at("name").get<std::vector<unsigned char>>();
  g.name.assign(name.begin(), name.end());
  g.review_notes = j.at("review_notes").get<std::string>();
  if (auto shown = DecodeBase64(j.at("shown").get_ref<const std::string&>(), kMaxAnswer))
    g.shown = std::move(*shown);
  return v;
}

Verification Fault(const std::string& why) {
  Verification v;
  v.fault = true;
  v.reason = why;
  return v;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// Reads exactly n bytes, or false at the deadline (`late` set), the end or an error.
bool ReadAll(int fd, char* p, std::size_t n, std::chrono::steady_clock::time_point deadline,
             bool* late = nullptr) {
  while (n > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      if (late) *late = true;
      return false;
    }
    pollfd pfd{fd, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (r == 0) continue;
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t k = read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

std::string Frame(std::string_view body) {
  std::string out(4, '\0');
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  out.append(body);
  return out;
}

std::uint32_t LengthOf(const char* p) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return n;
}

// The worker plays games from memory and answers on the socket it was given: no file opened
// for writing, no new socket, no process, no signal to another, no executable memory.
bool Sandbox() {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (!ctx) return false;
  auto allow = [&](int call) { return seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0) == 0; };
  bool ok = true;
  for (int call :
       {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(close), SCMP_SYS(fstat),
        SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(lseek), SCMP_SYS(readlink),
        SCMP_SYS(getdents64), SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
        SCMP_SYS(futex), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
        SCMP_SYS(rt_sigprocmask), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(clock_gettime),
        SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sched_yield), SCMP_SYS(poll),
        SCMP_SYS(ppoll), SCMP_SYS(restart_syscall),
        // A pipe of its own leads nowhere; the sanitizers probe memory through one.
        SCMP_SYS(pipe), SCMP_SYS(pipe2)})
    ok = ok && allow(call);
  // Writes reach only what it holds: its answer socket, standard error and its own pipes (a
  // file it opened is open for reading, and Landlock keeps it from opening any to write).
  ok = ok && allow(SCMP_SYS(write)) && allow(SCMP_SYS(writev));
  // The game's pictures are read from the disk: opening for reading only.
  const scmp_datum_t writes = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE;
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                              SCMP_A2(SCMP_CMP_MASKED_EQ, writes, 0)) == 0;
  // Memory, never executable.
  for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1,
                                SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
  // Raising a signal at itself (abort) is allowed; at anyone else it is not.
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                              SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(getpid()))) == 0;
  ok = ok && seccomp_load(ctx) == 0;
  seccomp_release(ctx);
  return ok;
}

// Files: read-only, and only beneath the folders the game reads its pictures from (beside the
// program in a build tree, share/mikiwame once installed). False when the kernel has no
// Landlock; the seccomp filter still applies then.
bool ConfineFiles(const std::vector<std::string>& readable) {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  landlock_ruleset_attr attr{};
  attr.handled_access_fs =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
      LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
      LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
      LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
      LANDLOCK_ACCESS_FS_MAKE_SYM;
  const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return false;
  for (const std::string& dir : readable) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    beneath.parent_fd = open(dir.c_str(), O_PATH | O_CLOEXEC);
    if (beneath.parent_fd < 0) continue;  // not there: nothing to read in it
    syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
    close(beneath.parent_fd);
  }
  const bool ok = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(ruleset);
  return ok;
}

}  // namespace

VerifyPool::VerifyPool(PoolOptions options) : options_(std::move(options)) {
  if (options_.program.empty()) {
    std::error_code ec;
    options_.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  for (int i = 0; i < options_.workers; ++i) {
    Worker w = Spawn();
    if (w.pid > 0) idle_.push_back(w);
  }
  if (idle_.empty()) throw std::runtime_error("cannot start a replay checker process");
}

VerifyPool::~VerifyPool() {
  std::unique_lock<std::mutex> lock(mu_);
  // Workers out on a request are ended by their callers; the pool ends with its idle ones.
  for (Worker& w : idle_) End(w);
}

int VerifyPool::Replaced() const {
  std::lock_guard<std::mutex> lock(mu_);
  return replaced_;
}

VerifyPool::Worker VerifyPool::Spawn() {
  Worker w;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return w;
  // Everything the child needs is made before the fork: between fork and exec it may only
  // make system calls, the parent having other threads.
  const std::string memory = std::to_string(options_.memory_mb);
  std::vector<const char*> argv = {options_.program.c_str(), "verify-worker", "--memory",
                                   memory.c_str(), nullptr};
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    // Nothing else of the service's (its listening socket, its database) goes along.
    close_range(3, ~0u, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(sv[1]);
  if (pid < 0) {
    close(sv[0]);
    return w;
  }
  w.pid = pid;
  w.fd = sv[0];
  return w;
}

void VerifyPool::End(Worker& w) {
  if (w.fd >= 0) close(w.fd);
  if (w.pid > 0) {
    kill(w.pid, SIGKILL);
    int st;
    while (waitpid(w.pid, &st, 0) < 0 && errno == EINTR) {
    }
  }
  w = Worker{};
}

Verification VerifyPool::Verify(std::string_view replay) {
  if (replay.size() > kMaxRequest) return Fault("replay too large to check");
  Worker w;
  bool sent = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      w = idle_.back();
      idle_.pop_back();
    } else {
      Waiting me;
      me.replay = replay;
      waiting_.push_back(&me);
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::seconds(options_.queue_seconds);
      while (!me.given) {
        if (me.given_cv.wait_until(lock, until) != std::cv_status::timeout || me.given) continue;
        auto it = std::find(waiting_.begin(), waiting_.end(), &me);
        if (it != waiting_.end()) {
          waiting_.erase(it);
          return Fault("every replay checker is busy");
        }
        // Taken off the queue a moment ago: its worker is on the way.
        me.given_cv.wait(lock, [&] { return me.given; });
      }
      w = me.worker;
      sent = me.sent;
    }
  }
  if (!sent) {
    ReplaceIfGone(w);
    sent = Send(w, replay);
  }
  Verification v = Receive(w, sent);
  if (v.fault) {
    // Whatever the worker was doing, it is not trusted with another game.
    End(w);
    w = Spawn();
    std::lock_guard<std::mutex> lock(mu_);
    ++replaced_;
  }
  Release(w);
  return v;
}

void VerifyPool::Release(Worker w) {
  // A worker that could not be started leaves the pool smaller until the next fault.
  if (w.pid <= 0) return;
  std::unique_lock<std::mutex> lock(mu_);
  if (waiting_.empty()) {
    idle_.push_back(w);
    return;
  }
  Waiting* next = waiting_.front();
  waiting_.pop_front();
  lock.unlock();
  ReplaceIfGone(w);
  const bool sent = Send(w, next->replay);
  lock.lock();
  next->worker = w;
  next->sent = sent;
  next->given = true;
  next->given_cv.notify_one();
}

// One that died while idle (killed from outside, say) is replaced before it is given a game.
void VerifyPool::ReplaceIfGone(Worker& w) {
  int st = 0;
  if (waitpid(w.pid, &st, WNOHANG) != w.pid) return;
  w.pid = -1;
  End(w);
  w = Spawn();
}

bool VerifyPool::Send(Worker& w, std::string_view replay) {
  if (w.pid <= 0) return false;
  const std::string request = Frame(replay);
  return WriteAll(w.fd, request.data(), request.size());
}

Verification VerifyPool::Receive(Worker& w, bool sent) {
  if (w.pid <= 0) return Fault("no replay checker");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.seconds);
  char head[4];
  bool late = false;
  if (!sent || !ReadAll(w.fd, head, sizeof head, deadline, &late)) {
    // Still at it, or gone: then how, for the log.
    std::string why = "the replay checker took too long";
    int st = 0;
    // A worker that closed its end but lives on is ended here, not waited for.
    if (!late && (kill(w.pid, SIGKILL), waitpid(w.pid, &st, 0) == w.pid)) {
      w.pid = -1;
      why = WIFSIGNALED(st)
                ? "the replay checker failed (signal " + std::to_string(WTERMSIG(st)) + ")"
                : "the replay checker stopped";
    }
    std::fprintf(stderr, "%s\n", why.c_str());
    return Fault(why);
  }
  const std::uint32_t n = LengthOf(head);
  if (n > kMaxAnswer) return Fault("the replay checker answered nonsense");
  std::string body(n, '\0');
  if (!ReadAll(w.fd, body.data(), n, deadline)) return Fault("the replay checker took too long");
  auto j = nlohmann::json::parse(body, nullptr, false);
  try {
    if (j.is_discarded()) throw std::runtime_error("not JSON");
    if (j.value("fault", false)) return Fault(j.value("reason", std::string("checker fault")));
    return FromJson(j);
  } catch (const std::exception&) {
    return Fault("the replay checker answered nonsense");
  }
}

int RunVerifyWorker(int argc, char** argv, const Verifier& verify) {
  long memory_mb = 512;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--memory") == 0) memory_mb = std::atol(argv[i + 1]);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto limit = [](int what, rlim_t v) {
    rlimit r{v, v};
    return setrlimit(what, &r) == 0;
  };
  // Time is bounded by the service, which ends a worker that keeps it waiting (a CPU limit
  // would add up over a worker's many games); no core files.
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reserves terabytes of address space: a sanitized test build runs
  // its checkers without the memory bound.
  const bool bounded = memory_mb > 0;
#else
  const bool bounded = limit(RLIMIT_AS, static_cast<rlim_t>(memory_mb) << 20);
#endif
  const bool limited =
      bounded && limit(RLIMIT_CORE, 0) && limit(RLIMIT_NOFILE, 64) && limit(RLIMIT_NPROC, 0);
  // The first check sets the game's one-time state up before the sandbox closes, and the
  // code page converters are loaded now (a converter is a shared library, mapped executable).
  verify("");
  static const iconv_t kept[] = {iconv_open("CP932", "UTF-8"), iconv_open("UTF-8", "CP932")};
  (void)kept;
  if (!limited || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    std::fprintf(stderr, "replay checker: cannot set its limits\n");
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path folder = program.parent_path();
  if (!ConfineFiles({folder.string(), (folder.parent_path() / "share" / "mikiwame").string()}))
    std::fprintf(stderr, "replay checker: no Landlock here; files are not confined\n");
  if (!Sandbox()) {
    std::fprintf(stderr, "replay checker: cannot set its sandbox\n");
    return 1;
  }
  for (;;) {
    char head[4];
    const auto forever = std::chrono::steady_clock::time_point::max();
    if (!ReadAll(0, head, sizeof head, forever)) return 0;
    const std::uint32_t n = LengthOf(head);
    if (n > kMaxRequest) return 1;
    std::string replay(n, '\0');
    if (!ReadAll(0, replay.data(), n, forever)) return 0;
    std::string answer;
    try {
      answer = ToJson(verify(replay)).dump();
    } catch (const std::exception& e) {
      answer =
          nlohmann::json{{"fault", true}, {"reason", std::string("checker: ") + e.what()}}.dump();
    }
    const std::string framed = Frame(answer);
    const char* p = framed.data();
    std::size_t left = framed.size();
    while (left > 0) {
      ssize_t k = write(1, p, left);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return 0;
      p += k;
      left -= static_cast<std::size_t>(k);
    }
  }
}

}  // namespace mikiwame::server
