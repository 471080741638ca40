<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="meadow" tilewidth="32" tileheight="32" spacing="2" margin="1" tilecount="12" columns="4">
 <image source="../art/meadow_tiles.png" width="136" height="102"/>
 <tile id="0">
  <properties>
   <property name="tag" type="int" value="1"/>
  </properties>
 </tile>
 <tile id="2">
  <properties>
   <property name="shape" type="string" value="rise"/>
   <property name="tag" type="int" value="3"/>
  </properties>
 </tile>
 <tile id="4">
  <properties>
   <property name="cellKind" type="string" value="oneWay"/>
   <property name="tag" type="int" value="2"/>
  </properties>
 </tile>
 <tile id="8">
  <animation>
   <frame tileid="8" duration="400"/>
   <frame tileid="9" duration="400"/>
  </animation>
 </tile>
</tileset>
