-- AccessoryFrame of the oldest layout: the old frame code (2 a full frame) and one stack maximum.
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, FrameType INTEGER, StackMax INTEGER,
  StackHeight REAL);
INSERT INTO AccessoryFrame VALUES (100, 2, 3, 0.25), (101, 1, 4, NULL), (102, NULL, NULL, 0.5);
