// Opening a .xls file with Apache POI's HSSF, with or without a password: shared by the POI checks.

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;

import org.apache.poi.hssf.record.crypto.Biff8EncryptionKey;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;

final class HssfFile {
  private HssfFile() {}

  static HSSFWorkbook open(String path, String password) throws IOException {
    // HSSF takes the password from this per-thread setting; null means none given.
    Biff8EncryptionKey.setCurrentUserPassword(password);
    try (InputStream stream = new FileInputStream(path)) {
      return new HSSFWorkbook(stream);
    } finally {
      Biff8EncryptionKey.setCurrentUserPassword(null);
    }
  }
}
