#pragma once
// The FTP transfer manager: one file fetched over N parallel connections, each fetching one contiguous
// segment through its own control connection (passive mode, restart offsets) and its own data thread;
// an interrupted download is kept in a resume file (ResumeFile.h) from which a later download of the
// same target continues. One local file can also be sent over a single connection.
//
// Life of a download:
//   Download(address, target, saveInPlace)
//     -> resume look-up: "<target>~Cfg", else a target left by an interrupted download (renamed back)
//     -> connection 0 logs in: USER, PASS, CWD <dir>, TYPE i, PASV
//     -> fresh: SIZE <file>; the size is cut into segments: every connection but the first gets
//        size div N, connection 0 the rest; segment i starts after segments 0..i-1
//     -> each connection: REST <segment start + done>, RETR <file>, its data thread reads until the
//        segment is complete
//     -> all data threads ended -> SaveResult -> OnComplete(status, total, bytes)
// Save-in-place: the data goes straight into "<target>~Cfg", sized to the total, and a trailer behind
// the data area records every segment's progress as it goes (at least every megabyte or quarter
// second, never ahead of the data written), so that even a killed process leaves a
// resumable file; at the end the file is cut to the total size (or keeps its trailer when stopped) and
// renamed to the target. Memory mode: each connection keeps its bytes until the end.
//
// Failures end the transfer, never wait for ever: an FTP error reply (log-in refused, missing file,
// refused restart, no passive mode), a size reply of 0 or no number, a lost control or data
// connection, a stall that outlasts kMaxStallRetries retries, and a server that leaves a command
// unanswered as long as that (kMaxStallRetries + 1 stall times) all finish with status tsFailed and
// a text in LastError(); progress already received is kept as resume data. The first failure is the
// one reported: a data block or a stop that comes after it changes neither the status nor the text.
// A control connection lost during the log-in fails the transfer at once.
//
// Threads: everything here runs on the user-interface thread except the data threads' loops and the
// retry question (OnRetryQuery), which runs on the data thread and must not touch the interface.
//
// Boxes and completion: no box opens inside a socket's signal. A control-connection error stops the
// transfer at once and shows its one box from a queued call, after which the transfer ends; the
// completion event is queued too when it would otherwise run inside a connection's handler. A box
// runs a nested event loop in which the other connections go on failing and ending; a connection
// whose handler is still on the stack is deleted only when that handler returns. The boxes belong to the
// window that owns the manager (Notice.h).

#include "ResumeFile.h"

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class QTcpSocket;
class QWidget;

namespace belq::updater {

enum TTransferStatus : quint8 { tsCompleted = 0, tsStoppedByUser = 1, tsFailed = 2 };

// The log-in used when an address names no user: a setting ("Update.ini" [FTP] User / Password)
// with these defaults.
inline const QString kDefaultFtpUser = QStringLiteral("quorvel602");
inline const QString kDefaultFtpPassword = QStringLiteral("kfrulpe@362");
inline constexpr quint16 kDefaultFtpPort = 2121;
inline constexpr int kBlockSize = 65536;
inline constexpr int kMaxStallRetries = 10;

struct FtpAddress {
    QString user, password, directory, fileName, server;
    quint16 port = kDefaultFtpPort;
};

enum class ParseResult { Ok, NoServer, BadPort };
// "ftp://[user[:password]@]server[:port]/path/file". An empty user part takes the default log-in.
ParseResult ParseFtpUrl(const QString& address, FtpAddress* out, const QString& defaultUser = kDefaultFtpUser,
                        const QString& defaultPassword = kDefaultFtpPassword);

// Helpers of the reply handling.
int LastPos(const QString& part, const QString& text, int limit);
int ReplyCode(const QString& reply);
quint16 ParsePasvPort(const QString& reply);
qint64 ParseSizeReply(const QString& reply);  // 0 when no number

class TVemrakFtp;
class TVemrakFtpClient;

// The data connection of one control connection. Connected in its constructor; runs once started.
class TReadWriteThread : public QThread {
    Q_OBJECT
public:
    TReadWriteThread(const QString& host, quint16 port, TVemrakFtpClient* client);
    ~TReadWriteThread() override;
    bool connected() const { return fd_ >= 0; }
    QString connectError() const { return connectError_; }
    void requestStop();
    void setPaused(bool paused);

protected:
    void run() override;

private:
    void DownloadLoop();
    void UploadLoop();
    // After a wait or read that gave nothing: true to go on with the next pass.
    bool HandleStall();
    void waitWhilePaused();

    int fd_ = -1;
    QString connectError_;
    TVemrakFtpClient* FClient;
    TVemrakFtp* FOwner;
    int stalls_ = 0;
    std::atomic<bool> stop_{false};
    QMutex pauseLock_;
    QWaitCondition pauseWake_;
    bool paused_ = false;
};

// One control connection and its segment.
class TVemrakFtpClient : public QObject {
    Q_OBJECT
public:
    TVemrakFtpClient(TVemrakFtp* owner, const FtpAddress& a, int index);
    ~TVemrakFtpClient() override;

    void Connect();  // connection 0 only; the others are opened by connection 0's replies
    void Open();     // opens the control connection
    bool socketOpen() const;

    QByteArray FBuffer;  // memory mode: the bytes of this segment received so far
    qint64 FSegmentSize = 0;
    std::atomic<qint64> FSegmentDone{0};
    TVemrakFtp* FOwner;
    int FIndex;
    TReadWriteThread* FThread = nullptr;
    QString FUser, FPassword, FDirectory, FFileName, FHost;
    quint16 FPort;
    QString lastCommand() const { return lastCommand_; }

private slots:
    void SocketRead();
    void SocketError();
    void ThreadTerminated();

private:
    void SendCommand(const QString& command, const QString& argument);
    void HandleReply(int code, const QString& text);
    void onPassive(const QString& reply);
    void onSize(const QString& reply);
    void startData();  // starts the data thread: this connection's segment is flowing
    // Its data has flowed and every byte of the segment is in (a segment of size 0 only once it flowed).
    bool segmentComplete() const { return dataStarted_ && FSegmentDone.load() >= FSegmentSize; }

    void awaitReply();

    // While one of this connection's handlers runs (a box it leads to may open a nested event loop),
    // the connection is not deleted: freeing it then only marks it, and the handler's end deletes it.
    struct Busy {
        explicit Busy(TVemrakFtpClient* c);
        ~Busy();
        TVemrakFtpClient* c;
    };
    int busy_ = 0;
    bool released_ = false;

    QTcpSocket* FSocket;
    QTimer replyTimer_;
    QByteArray pending_;
    QString lastCommand_;
    bool dataStarted_ = false;
    bool threadEnded_ = false;
    bool storeConfirmed_ = false;  // the server answered the upload's STOR with its final 226/250
    friend class TVemrakFtp;
};

class TVemrakFtp : public QObject {
    Q_OBJECT
public:
    explicit TVemrakFtp(QObject* owner = nullptr);
    ~TVemrakFtp() override;

    void Download(const QString& address, const QString& target, bool saveInPlace);
    void Upload(const QString& localFile, const QString& address);
    void PauseAll();
    void ResumeAll();
    void StopAll();
    void SetConnectionCount(int n);
    int ConnectionCount() const { return FConnectionCount; }
    bool Busy() const;

    // Log-in of addresses without a user part.
    void setDefaultLogin(const QString& user, const QString& password) { defaultUser_ = user, defaultPassword_ = password; }
    // Milliseconds without data that count as a stall (6000 by default).
    void setStallTimeout(int ms) { stallTimeoutMs_ = ms; }
    int stallTimeout() const { return stallTimeoutMs_; }

    TTransferStatus Status() const { return TTransferStatus(FStatus.load()); }
    // Why the last transfer failed; empty after a clean end.
    QString LastError() const;
    // The last transfer failed first on the server's definite answer that the file is not there (550 to
    // CWD, SIZE or RETR) or is empty (a size of 0); not on a refusal that may pass (421, 450, 530 and
    // the other error replies), a lost connection, a time-out or a local error.
    bool FileMissingOnServer() const { return fileMissing_; }
    qint64 TotalSize() const { return FTotalSize; }
    const ResumeSettings& resumeSettings() const { return FResumeIni; }
    int liveConnections() const;

    std::function<void(float speed, float fraction, qint64 total, qint64 done)> OnProgress;
    std::function<void(TTransferStatus status, qint64 total, qint64 bytes)> OnComplete;
    // Control-connection error: leaving the code non-zero lets the manager show its own message.
    std::function<void(int kind, int& code)> OnError;
    std::function<void(TVemrakFtpClient* sender, int index, qint64 offset, qint64 count)> OnSegmentStart;
    // Runs on the data thread.
    std::function<void(bool& retry)> OnRetryQuery;

    // Socket error kinds, as reported to OnError.
    enum ErrorKind { ekGeneral = 0, ekSend, ekReceive, ekConnect, ekDisconnect, ekAccept, ekLookup };

private:
    friend class TVemrakFtpClient;
    friend class TReadWriteThread;

    void resizeConnections(int n);
    void freeConnections();
    enum class LookupResult { Error, Fresh, Resumed };
    LookupResult resumeLookup(bool saveInPlace, QByteArray* memoryData);
    void Finish();
    void SaveResult(qint64* bytes);
    // Ends the transfer as failed; `missing`: the server says the file is not there (FileMissingOnServer).
    void Fail(const QString& text, bool missing = false);
    void ControlError(TVemrakFtpClient* c, int kind, const QString& detail);
    void SyncProgress();
    void postProgress();  // from a data thread: one pending progress report at a time
    void threadEnded();
    bool writeAt(qint64 offset, const char* data, qint64 n);  // save-in-place, under FLock
    void checkpoint(bool now);                                // save-in-place, under FLock: the trailer behind the data area
    static constexpr qint64 kCheckpointBytes = 1 << 20;
    static constexpr qint64 kCheckpointMs = 250;
    qint64 checkpointDone_ = 0;
    qint64 checkpointTick_ = 0;
    void fillSegmentSettings();
    bool setError(const QString& text);  // keeps the first text of a transfer; true when this one was it
    // The status as the data threads see the transfer go on, end or stop; a failure, once set, stays
    // the transfer's status (failures set tsFailed themselves).
    void setStatus(TTransferStatus s);
    void showLastError();
    QWidget* boxOwner() const;  // the window the manager belongs to, owner of its boxes
    // Parses a transfer's address and clears the last error; false (a bad port shown) when it cannot start.
    bool takeAddress(const QString& address, FtpAddress* a, const QString& badPortText);

    int FConnectionCount = 0;
    QVector<TVemrakFtpClient*> FConnections;
    ResumeSettings FResumeIni;
    qint64 FTotalSize = 0;
    int FFinishedCount = 0;
    qint64 FStartTick = 0;
    qint64 FStartDone = 0;
    QString FTargetFile;
    std::atomic<bool> FStopped{false};
    QMutex FLock;
    QFile FDataFile;
    bool FSaveInPlace = false;
    bool FUploading = false;
    std::atomic<int> FStatus{tsCompleted};
    bool running_ = false;  // between the start of a transfer and its completion event
    bool finishing_ = false;
    std::atomic<bool> progressPending_{false};
    std::atomic<qint64> lastProgressPost_{0};
    static constexpr qint64 kProgressMs = 20;
    mutable QMutex errorLock_;
    QString lastError_;
    bool fileMissing_ = false;
    QString defaultUser_ = kDefaultFtpUser, defaultPassword_ = kDefaultFtpPassword;
    int stallTimeoutMs_ = 6000;
    int liveThreads_ = 0;
    int handlerDepth_ = 0;        // connection handlers running (see TVemrakFtpClient::Busy)
    bool noticePending_ = false;  // a control-connection error waits for its box
    int transfer_ = 0;            // counts the transfers started
};

}  // namespace belq::updater
