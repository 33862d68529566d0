package runtimeApp;

import java.sql.Connection;
import java.sql.Driver;
import java.sql.DriverManager;
import java.sql.DriverPropertyInfo;
import java.sql.SQLException;
import java.util.Properties;
import java.util.logging.Logger;

// A JDBC driver that DriverManager loads only through the service entry
// META-INF/services/java.sql.Driver, which the test adds to the jar; as
// every driver does, it registers itself when its class is loaded.
public class FixtureDriver implements Driver {
  static {
    try {
      DriverManager.registerDriver(new FixtureDriver());
    } catch (SQLException e) {
      throw new ExceptionInInitializerError(e);
    }
  }

  public Connection connect(String url, Properties info) {
    return null;
  }

  public boolean acceptsURL(String url) {
    return url.startsWith("jdbc:fixture:");
  }

  public DriverPropertyInfo[] getPropertyInfo(String url, Properties info) {
    return new DriverPropertyInfo[0];
  }

  public int getMajorVersion() {
    return 1;
  }

  public int getMinorVersion() {
    return 0;
  }

  public boolean jdbcCompliant() {
    return false;
  }

  public Logger getParentLogger() {
    return Logger.getGlobal();
  }
}
