package mergeapp;

import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.ServiceLoader;
import mergelib.Greeter;
import mergelib.Library;

// An application whose library is merged into its packed file: it calls the
// library, finds the providers of a service that both declare, and reads a
// resource that both hold.
public class MergeApp {
  public static void main(String[] args) throws Exception {
    List<String> greeters = new ArrayList<>();
    for (Greeter greeter : ServiceLoader.load(Greeter.class)) {
      greeters.add(greeter.name());
    }
    Collections.sort(greeters);
    String shared;
    try (InputStream in = MergeApp.class.getResourceAsStream("/shared.txt")) {
      shared = in == null ? "missing" : new String(in.readAllBytes(), StandardCharsets.UTF_8).trim();
    }
    System.out.println("MergeApp: " + Library.describe() + "; greeters " + greeters
        + "; shared.txt of the " + shared);
  }
}
