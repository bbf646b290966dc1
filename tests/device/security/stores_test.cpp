/*
 * Runs FileKeyStore and HostBindingStore on real files and checks what is left on disk after
 * success, failure and damage. A binding counts only while both its file and the host key named
 * after the stick's serial are usable, so the tests break or remove one at a time. The openssl
 * program serves as an independent judge of the keys and signatures. The binding tests share one
 * data folder and key store, and therefore use a different serial each.
 */
#include "core/paths.h"
#include "device/security/auth_flow.h"
#include "device/security/auth_protocol.h"
#include "device/security/crypto/ec_key_pair.h"
#include "device/security/crypto/random.h"
#include "device/security/file_key_store.h"
#include "device/security/host_binding_store.h"
#include "failure_of.h"
#include "support/support.h"

#include <QDir>
#include <QFile>

namespace {

// Looks at the group's and others' bits only; the owner's do not matter.
bool othersHaveAccess(const QString& path)
{
    return QFile::permissions(path).testAnyFlags(QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                 | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// Makes a complete binding without a stick. The old key goes first, because creating a key under a
// name in use fails. The generator of the curve stands in for the stick's point, as it is sure to
// be valid.
void bind(const QString& serial)
{
    HostBindingStore store(serial);
    store.deleteHostKey();
    store.createHostKey();
    store.completeBinding(MbedtlsCurve::secp256r1()->generator().encode(), bytes(kBindingRandomSize, 1));
}

class KeyStoreTest : public testing::Test {
protected:
    // Members are initialised in the order of declaration, so the store must stay last. The tests
    // put their openssl files into scratch, outside the folder of keys.
    const QString scratch = makeTempFolder();
    const QString folder = scratch + "/keys";
    Random& random = *PlatformHmacDrbgRandom::instance();
    FileKeyStore store{folder, random};
};

} // namespace

TEST_F(KeyStoreTest, AReopenedKeyMakesSignaturesThatOpensslVerifies)
{
    const bytes publicKey = store.create("host", "secp256r1")->exportPublicKey();
    // A second store on the same folder has to read the key from disk. The store and the key are
    // temporaries that end with this statement, so the signature must not depend on them.
    const auto signature = FileKeyStore(folder, random).open("host")->toEccKey()->createSignature();
    // The two updates must count as the one text "fresh transcript" that openssl is given below.
    signature->update(asBytes("fresh "));
    signature->update(asBytes("transcript"));
    const QByteArray raw = toByteArray(signature->sign()).toHex();
    // A signature object signs once; a second call has to fail.
    EXPECT_EQ(failureOf([&] { signature->sign(); }), "hash fail");

    // Lets openssl build DER from a textual description, so the expected encoding does not come
    // from the code under test. The description file is overwritten on each call.
    const auto toDer = [&](const QString& name, const QByteArray& description) {
        writeFile(scratch + "/asn1", description);
        EXPECT_TRUE(
            run("openssl", {"asn1parse", "-genconf", scratch + "/asn1", "-out", scratch + name}).succeeded());
        return scratch + name;
    };
    // The usual form of an EC public key: the two identifiers of algorithm and curve, then the
    // encoded point as a bit string.
    const QString keyFile
        = toDer("/public", "asn1=SEQUENCE:key\n[key]\na=SEQUENCE:algorithm\nb=FORMAT:HEX,BITSTRING:"
                               + toByteArray(publicKey).toHex()
                               + "\n[algorithm]\na=OID:id-ecPublicKey\nb=OID:prime256v1\n");
    // The raw signature is r followed by s, 32 bytes or 64 hex digits each, whereas openssl
    // expects a sequence of two integers.
    const QString signatureFile = toDer("/signature", "asn1=SEQUENCE:rs\n[rs]\nr=INTEGER:0x" + raw.left(64)
                                                          + "\ns=INTEGER:0x" + raw.mid(64) + '\n');
    const QStringList verify{"dgst",    "-sha256", "-keyform",   "DER",
                             "-verify", keyFile,   "-signature", signatureFile};
    EXPECT_TRUE(run("openssl", verify, "fresh transcript").succeeded());
    // Shows that the success above depends on the text.
    EXPECT_FALSE(run("openssl", verify, "stale transcript").succeeded());

    const auto pair
        = EcKeyPair::parsePrivateKey(*MbedtlsCurve::secp256r1(), asBytes(readFile(folder + "/host.der")));
    EXPECT_EQ(toByteArray(pair.value().publicKeyDer()), readFile(keyFile));
}

TEST_F(KeyStoreTest, KeepsKeysPrivateAndInsideItsFolder)
{
    // The name would lead out of the folder if it were used as a path.
    store.create("../escape", "secp256r1");
    // Hidden files are included, so that a file whose name begins with a dot is counted as well.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(othersHaveAccess(folder));
    EXPECT_FALSE(othersHaveAccess(folder + '/' + files.first()));
}

TEST_F(KeyStoreTest, ReportsEachFailureInItsOwnWords)
{
    const bytes publicKey = store.create("taken", "secp256r1")->exportPublicKey();
    EXPECT_EQ(failureOf([&] { store.create("taken", "secp256r1"); }), "Failed to create ec key pair");
    // The refused second creation must not have replaced the first key.
    EXPECT_EQ(store.open("taken")->toEccKey()->exportPublicKey(), publicKey);
    EXPECT_EQ(failureOf([&] { store.create("other", "secp256k1"); }), "Failed to create ec key pair");
    // The refused curve must not leave a key behind under that name.
    EXPECT_EQ(failureOf([&] { store.open("other"); }), "Failed to open key");

    // Placed in the folder by hand, since it has to be a readable key of the wrong kind.
    ASSERT_TRUE(run("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024",
                                "-outform", "DER", "-out", folder + "/rsa.der"})
                    .succeeded());
    EXPECT_EQ(failureOf([&] { store.open("rsa")->toEccKey(); }), "Not a ecc key");

    store.remove("taken");
    // Removing a key that is already gone is not an error.
    store.remove("taken");
    EXPECT_EQ(failureOf([&] { store.open("taken"); }), "Failed to open key");
    // A folder in the place of the key file cannot be deleted as a file, whatever rights the user
    // has.
    QDir().mkpath(folder + "/stuck.der");
    EXPECT_EQ(failureOf([&] { store.remove("stuck"); }), "Failed to delete key");
}

TEST(HostBindingStore, ADamagedBindingReadsAsNotBoundAndIsLeftAlone)
{
    ensureDataDirs();
    const QString path = dataRootDir() + "/TX1.binding";
    bind("TX1");
    bind("TX2");
    EXPECT_TRUE(HostBindingStore("TX1").isBound());
    EXPECT_FALSE(othersHaveAccess(path));

    const QByteArray sound = readFile(path);
    QByteArray flipped = sound;
    flipped[80] = char(flipped[80] ^ 1);
    // In turn an empty file, one that lacks its last byte, one with a single changed bit, and the
    // intact binding of another stick, which must not be taken for this one's.
    for (const QByteArray& damaged :
         {QByteArray(), sound.chopped(1), flipped, readFile(dataRootDir() + "/TX2.binding")}) {
        // A new capture each time, so that an earlier message cannot satisfy the check.
        const LogCapture log;
        writeFile(path, damaged);
        EXPECT_FALSE(HostBindingStore("TX1").isBound());
        EXPECT_TRUE(log.contains("unusable binding"));
        EXPECT_EQ(readFile(path), damaged);
    }

    // The good file is restored first, so that only the missing key can explain the result.
    writeFile(path, sound);
    FileKeyStore::instance().remove("vorda_TX1_auth_key_h");
    EXPECT_FALSE(HostBindingStore("TX1").isBound()) << "useless without its key";
}

TEST(HostBindingStore, DeletingRemovesTheKeyAndTheFileOfThatStickOnly)
{
    ensureDataDirs();
    bind("TX3");
    bind("TX4");
    deleteHostBinding("TX3");
    // Deleting a binding that does not exist must pass quietly.
    deleteHostBinding("never bound");

    EXPECT_FALSE(QFile::exists(dataRootDir() + "/TX3.binding"));
    EXPECT_EQ(failureOf([] { FileKeyStore::instance().open("vorda_TX3_auth_key_h"); }), "Failed to open key");
    EXPECT_TRUE(HostBindingStore("TX4").isBound());
}

TEST(HostBindingStore, AKeyThatARegistrationCutShortLeftIsRemovedWhenTheStickIsNextMet)
{
    ensureDataDirs();
    // A host key without a binding file is what remains when a registration stops between the two.
    FileKeyStore::instance().create("vorda_TX5_auth_key_h", "secp256r1");
    bind("TX6");

    // Constructing the protocol object is all it takes: the cleanup has to happen there, before
    // any message is exchanged. The constants only fill the environment.
    const auto meet = [](const char* serial) {
        const bytes constant(32, 7);
        AuthProtocol(serial, dataRootDir(),
                     AuthEnvironment{{constant, constant, constant},
                                     FileKeyStore::instance(),
                                     *PlatformHmacDrbgRandom::instance(),
                                     [] { return int64_t(0); }});
    };
    meet("TX5");
    meet("TX6");

    EXPECT_EQ(failureOf([] { FileKeyStore::instance().open("vorda_TX5_auth_key_h"); }), "Failed to open key");
    // A key that does have its binding must survive the same cleanup.
    EXPECT_TRUE(HostBindingStore("TX6").isBound());
}
