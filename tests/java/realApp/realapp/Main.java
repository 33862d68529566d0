package realapp;

import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ServiceLoader;

/**
 * Does in one run what real applications do and what breaks when their classes are not loaded
 * as an application's: reads its own resource through its class loader, uses a platform module
 * outside java.base, finds a service provider declared in its own jar, and loads a library that
 * its manifest's Class-Path names. With the argument "exit" it ends through System.exit(3) instead
 * of returning from main.
 */
public final class Main {
  public static void main(String[] args) throws Exception {
    ClassLoader loader = Main.class.getClassLoader();
    System.out.println("loader " + (loader == null ? "none" : "present"));
    try (InputStream in = loader.getResourceAsStream("realapp/greeting.txt")) {
      System.out.println("resource " + new String(in.readAllBytes(), StandardCharsets.UTF_8).trim());
    }
    System.out.println("sql " + java.sql.Timestamp.valueOf("2000-01-02 03:04:05").toString());
    for (Greeter greeter : ServiceLoader.load(Greeter.class)) {
      System.out.println("service " + greeter.greet());
    }
    Object library = Class.forName("reallib.Library").getMethod("name").invoke(null);
    System.out.println("library " + library);
    System.out.println("version " + System.getProperty("java.specification.version"));
    if (args.length > 0 && args[0].equals("exit")) {
      System.exit(3);
    }
  }
}
