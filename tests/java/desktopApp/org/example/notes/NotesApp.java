package org.example.notes;

import java.awt.EventQueue;
import java.io.IOException;
import java.io.InputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import javax.swing.JFrame;
import javax.swing.JLabel;

// A desktop application as the desktop tests need one: it opens a window
// (whose WM_CLASS the toolkit derives from this class's name), takes the
// files it is started with and those that later launches forward over the
// socket, and writes each to the log named by -Dnotes.log, one line each:
// "started PID", "arg PATH", "window", "open PATH".
public class NotesApp {
  private static Path log;

  private static synchronized void note(String line) throws IOException {
    Files.write(log, (line + "\n").getBytes(StandardCharsets.UTF_8),
        StandardOpenOption.CREATE, StandardOpenOption.APPEND);
  }

  public static void main(String[] args) throws Exception {
    log = Paths.get(System.getProperty("notes.log"));
    ServerSocket server = new ServerSocket(
        Integer.parseInt(System.getProperty("tavimor.socket")), 50,
        InetAddress.getLoopbackAddress());
    note("started " + ProcessHandle.current().pid());
    for (String arg : args) note("arg " + arg);
    EventQueue.invokeAndWait(() -> {
      JFrame frame = new JFrame("Notes fixture");
      frame.add(new JLabel("notes"));
      frame.setSize(200, 100);
      frame.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
      frame.setVisible(true);
    });
    note("window");
    while (true) {
      try (Socket client = server.accept(); InputStream in = client.getInputStream()) {
        note(new String(in.readAllBytes(), StandardCharsets.UTF_8));
      }
    }
  }
}
