package awt;

import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

/**
 * Draws a line of text into an image, without a display, and writes the image as PNG and JPEG
 * into the directory given as its argument, then reads both back: what a program that makes
 * pictures does with the runtime's font, image and colour libraries. Prints "drew N pixels of
 * text", then "wrote FORMAT WIDTHxHEIGHT" for each format read back.
 */
public final class Draw {
  public static void main(String[] args) throws Exception {
    BufferedImage image = new BufferedImage(200, 40, BufferedImage.TYPE_INT_RGB);
    Graphics2D graphics = image.createGraphics();
    graphics.setColor(Color.WHITE);
    graphics.fillRect(0, 0, 200, 40);
    graphics.setColor(Color.BLACK);
    graphics.setFont(new Font(Font.SANS_SERIF, Font.PLAIN, 20));
    graphics.drawString("Carried", 10, 28);
    graphics.dispose();
    int inked = 0;
    for (int y = 0; y < 40; y++) {
      for (int x = 0; x < 200; x++) {
        if ((image.getRGB(x, y) & 0xffffff) != 0xffffff) inked++;
      }
    }
    System.out.println("drew " + (inked > 0 ? "some" : "no") + " pixels of text");
    for (String format : new String[] {"png", "jpeg"}) {
      File file = new File(args[0], "text." + format);
      if (!ImageIO.write(image, format, file)) throw new IllegalStateException("no " + format);
      BufferedImage read = ImageIO.read(file);
      System.out.println("wrote " + format + " " + read.getWidth() + "x" + read.getHeight());
    }
  }
}
