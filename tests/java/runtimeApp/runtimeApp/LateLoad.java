package runtimeApp;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.management.ManagementFactory;

// Waits until it is told to go on (a line on standard input), and only
// then uses what the runtime loads from its lib/ late: the management
// classes and their native library.
public class LateLoad {
  public static void main(String[] args) throws Exception {
    System.out.println("waiting");
    System.out.flush();
    new BufferedReader(new InputStreamReader(System.in)).readLine();
    int processors =
        ManagementFactory.getOperatingSystemMXBean().getAvailableProcessors();
    System.out.println("management " + (processors > 0 ? "works" : "fails"));
  }
}
