package many;

import java.io.FileOutputStream;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.jar.Attributes;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;

// With "--generate FILE COUNT" writes a jar of this class and COUNT small
// entries (every tenth stored, the others deflated); the jar writes ZIP64
// end records from 65,535 entries on. Run from such a jar, prints the
// content of its last entry.
public class ManyEntries {
  public static void main(String[] args) throws Exception {
    if (args.length == 3 && args[0].equals("--generate")) {
      generate(args[1], Integer.parseInt(args[2]));
      return;
    }
    int last = Integer.parseInt(args[0]) - 1;
    String name = "/data/" + last + ".txt";
    try (InputStream in = ManyEntries.class.getResourceAsStream(name)) {
      String text = in == null ? "missing"
          : new String(in.readAllBytes(), StandardCharsets.UTF_8);
      System.out.println("ManyEntries ran, " + name + ": " + text);
    }
  }

  static void generate(String path, int count) throws Exception {
    Manifest manifest = new Manifest();
    manifest.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
    manifest.getMainAttributes().put(Attributes.Name.MAIN_CLASS, "many.ManyEntries");
    byte[] self;
    try (InputStream in = ManyEntries.class.getResourceAsStream("ManyEntries.class")) {
      self = in.readAllBytes();
    }
    try (JarOutputStream out = new JarOutputStream(new FileOutputStream(path), manifest)) {
      out.putNextEntry(new ZipEntry("many/ManyEntries.class"));
      out.write(self);
      for (int i = 0; i < count; i++) {
        byte[] data = ("entry " + i).getBytes(StandardCharsets.UTF_8);
        ZipEntry entry = new ZipEntry("data/" + i + ".txt");
        entry.setTime(0);
        if (i % 10 == 0) {
          CRC32 crc = new CRC32();
          crc.update(data);
          entry.setMethod(ZipEntry.STORED);
          entry.setSize(data.length);
          entry.setCrc(crc.getValue());
        }
        out.putNextEntry(entry);
        out.write(data);
      }
    }
  }
}
